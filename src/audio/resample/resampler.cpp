/*
 * Converts interleaved float audio between two fixed sample rates through soxr. Samples gather in
 * a pending buffer, and whole chunks pass through one conversion loop that appends to the caller's
 * vector; at the end of the input the remainder and the converter's tail take the same route. The
 * converter carries signal state from call to call, so one object serves one continuous stream
 * until it is reset.
 */
#include "audio/resample/resampler.h"

#include <soxr.h>

#include <cmath>
#include <string>

namespace nuvra {

struct Resampler::Converter {
  soxr_t handle = nullptr;
  ~Converter() {
    if (handle) soxr_delete(handle);
  }
};

Result<Resampler> Resampler::create(uint32_t input_rate, uint32_t output_rate, uint16_t channels) {
  const auto refuse = [&](const std::string& why) {
    return fail("nie mogę przygotować przeliczania " + std::to_string(input_rate) + " Hz → " +
                std::to_string(output_rate) + " Hz: " + why);
  };
  // The input rate divides in ratio_ and the channel count in convert() and flush(), so zero has
  // to stop here.
  if (input_rate == 0 || output_rate == 0) return refuse("częstotliwość 0 Hz");
  if (channels == 0) return refuse("brak kanałów");
  Resampler r;
  r.converter_ = std::make_unique<Converter>();
  soxr_error_t err = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  r.converter_->handle = soxr_create(input_rate, output_rate, channels, &err, &io, &quality, &runtime);
  if (err || !r.converter_->handle) return refuse(err ? err : "nieznany błąd");
  r.channels_ = channels;
  r.ratio_ = static_cast<double>(output_rate) / input_rate;
  r.pending_.reserve(2 * CHUNK_FRAMES * channels);
  // Room for one chunk's output plus 64 spare frames: 44100 to 48000 Hz gives ceil(1114.56) + 64 =
  // 1179 frames.
  const size_t largest = static_cast<size_t>(std::ceil(CHUNK_FRAMES * r.ratio_)) + 64;
  r.scratch_.assign(largest * channels, 0.0f);
  return r;
}

// Defaulted here because unique_ptr needs the complete Converter to destroy it.
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;
Resampler::~Resampler() = default;

// Runs `frames` input frames (nullptr: the end of the input) through the converter and appends all
// output it gives now.
Result<void> Resampler::convert(const float* input, size_t frames, std::vector<float>& out) {
  const size_t out_frames = scratch_.size() / channels_;
  size_t fed = 0;
  for (;;) {
    size_t used = 0, made = 0;
    const float* in = input ? input + fed * channels_ : nullptr;
    soxr_error_t err = soxr_process(converter_->handle, in, input ? frames - fed : 0, &used,
                                    scratch_.data(), out_frames, &made);
    if (err) return fail(std::string("przeliczanie częstotliwości nie powiodło się: ") + err);
    out.insert(out.end(), scratch_.begin(), scratch_.begin() + static_cast<ptrdiff_t>(made * channels_));
    // soxr may take only part of the input; the next pass offers the rest from this offset.
    fed += used;
    const bool input_left = input && fed < frames;
    // A full output buffer may hide more; the end of the input drains until nothing comes.
    if (!input_left && made < out_frames && (input || made == 0)) return {};
  }
}

Result<void> Resampler::process(std::span<const float> samples, std::vector<float>& out) {
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  const size_t need = CHUNK_FRAMES * channels_;
  size_t start = 0;
  // start counts samples, not frames: with 2100 pending stereo frames it ends at 4096, and 52
  // frames stay.
  while (pending_.size() - start >= need) {
    if (auto r = convert(pending_.data() + start, CHUNK_FRAMES, out); !r) return r;
    start += need;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(start));
  return {};
}

Result<void> Resampler::flush(std::vector<float>& out) {
  const size_t frames = pending_.size() / channels_;
  Result<void> r = frames ? convert(pending_.data(), frames, out) : Result<void>();
  if (r) r = convert(nullptr, 0, out);
  // Runs after a failure too. Once soxr was told the input ended, it must be cleared before a new
  // signal.
  reset();
  return r;
}

void Resampler::reset() {
  pending_.clear();
  soxr_clear(converter_->handle);
}

}  // namespace nuvra
