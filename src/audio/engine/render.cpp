/*
 * Fills one device period per call through a single template body, `render`, instantiated once for
 * each of three sample formats and chosen by the callbacks object from the stream's format. Each
 * call settles a pending seek first, then leaves early if nothing plays or a refill is under way,
 * and only after that takes frames from the ring. It meets the other threads through the atomics
 * in `EngineShared` and never waits for them. The filter state and the smoothed level live in
 * `CallbackState` and carry over from one period to the next.
 */
#include "audio/engine/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/saturate.h"

namespace nuvra::audio {
namespace {

constexpr float kSqrt2 = 1.4142135f;
constexpr float kSilencePeak = 0.001f;
constexpr double kSilenceLimitSeconds = 12.0;

struct F32Out {
  static float zero() { return 0.0f; }
  static float conv(float v) { return v; }
};
struct I32Out {
  static std::int32_t zero() { return 0; }
  static std::int32_t conv(float v) { return to_i32_sample(v); }
};
struct I16Out {
  static std::int16_t zero() { return 0; }
  static std::int16_t conv(float v) { return to_i16_sample(v); }
};

// `from` and `len` count samples, not frames; when `from` has reached `len` nothing is written.
template <class Out, class T>
void zero_fill(T* buf, std::size_t from, std::size_t len) {
  for (std::size_t i = from; i < len; ++i) buf[i] = Out::zero();
}

template <class Out, class T>
std::size_t render(T* buf, std::size_t len, CallbackState& st) {
  EngineShared& sh = *st.shared;
  const std::size_t n = st.channels;
  const bool playing = sh.playing.load(std::memory_order_relaxed);

  // A seek is under way: drop what the ring holds and tell the decoder, playing or not.
  const std::uint64_t gen = sh.seek_generation.load(std::memory_order_acquire);
  if (gen != sh.seek_ack.load(std::memory_order_relaxed)) {
    st.reader.clear();
    // The release store follows the clear, so a thread that acquires the new value also sees the
    // ring already emptied.
    sh.seek_ack.store(gen, std::memory_order_release);
    if (!playing) return 0;
    zero_fill<Out>(buf, 0, len);
    return len;
  }
  // Nothing plays while the stream runs (the end of a track, a paused seek): nothing is written,
  // so what the server still holds plays to its end and the next sound follows it at once.
  if (!playing) return 0;
  // A seek of a playing track refills the ring: silence keeps the stream's clock going meanwhile.
  if (sh.refilling.load(std::memory_order_acquire)) {
    zero_fill<Out>(buf, 0, len);
    return len;
  }

  // Only whole frames are rendered. With `len` 1025 and two channels, 512 frames are wanted and
  // the odd last sample is zeroed at the end.
  const std::size_t wanted = len / n;
  const bool neutral = is_neutral(sh);
  const float volume = sh.volume.load();
  // Balance 0.5 gives an angle of a quarter pi, where sine and cosine are both about 0.7071, so
  // each side times `kSqrt2` is about 1. Balance 0 gives about 1.414 on the left and 0 on the
  // right.
  const float theta = sh.balance.load() * 1.5707964f;
  const float s = std::sin(theta);
  const float c = std::cos(theta);
  const bool active = st.filter.prepare(sh.eq);
  // A gain whose stored bits are all zero counts as not set and means 1; `is_neutral` reads it the
  // same way.
  const float target = sh.level_gain.bits() == 0 ? 1.0f : sh.level_gain.load();
  const std::uint32_t rate = sh.sample_rate.load(std::memory_order_relaxed);
  const float r = rate == 0 ? 1.0f : static_cast<float>(rate);
  // One-pole smoothing with a time constant of 50 ms. At 48000 Hz `k` is about 0.000417, and after
  // 2400 frames the level has covered about 63% of the way to its target.
  const float k = 1.0f - std::exp(-1.0f / (r * 0.05f));
  const float widest = std::isnan(s) ? c : std::max(s, c);
  // The slack above 1 keeps a centred balance, where the product is 1 up to rounding, from turning
  // the clamp on by itself.
  const bool clip = (widest * kSqrt2 > 1.000001f) || (target > 1.0f) || active;

  const bool mono_upmix = st.mono_upmix.load(std::memory_order_relaxed);
  const std::uint64_t avail = st.reader.available();
  // The division rounds down so that a half-written frame stays in the ring and the channels keep
  // their order: 7 stereo samples give 3 frames. This callback is the only reader, so the pops
  // below cannot run out.
  const std::uint64_t held = mono_upmix ? avail : avail / n;
  const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, held));

  std::uint64_t run = sh.silent_frames.load(std::memory_order_relaxed);
  std::uint64_t apos = sh.analysis_pos.load(std::memory_order_relaxed);

  for (std::size_t f = 0; f < frames; ++f) {
    // Advances once per frame whatever the channel count, and in the neutral case too, so a later
    // volume change starts from the current level.
    st.level += (target - st.level) * k;
    T* out = buf + f * n;
    float value = 0;
    float peak = 0;
    if (mono_upmix) {
      float x = 0;
      st.reader.pop(x);
      const float y = active ? st.filter.process(0, x) : x;
      float left = y, right = y;
      if (!neutral) {
        const float g = st.level * volume * y;
        left = c * g * kSqrt2;
        right = g * s * kSqrt2;
        if (clip) {
          left = std::clamp(left, -1.0f, 1.0f);
          right = std::clamp(right, -1.0f, 1.0f);
        }
      }
      out[0] = Out::conv(left);
      if (n >= 2) out[1] = Out::conv(right);
      for (std::size_t i = 2; i < n; ++i) out[i] = Out::zero();
      value = (left + right) * 0.5f;
      // Silence is judged after the equaliser but before volume and balance, so a track turned
      // down to nothing does not count as silent.
      peak = std::fabs(y);
    } else {
      float sum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        float x = 0;
        st.reader.pop(x);
        const float y = active ? st.filter.process(i, x) : x;
        float o = y;
        if (!neutral) {
          o = (st.level * volume) * y;
          // Balance applies to two-channel streams; with other channel counts here only level and
          // volume act.
          if (n == 2) o = o * (i == 0 ? c : s) * kSqrt2;
          if (clip) o = std::clamp(o, -1.0f, 1.0f);
        }
        out[i] = Out::conv(o);
        sum += o;
        const float a = std::fabs(y);
        if (a > peak) peak = a;
      }
      value = sum / static_cast<float>(n);
    }
    // The mask equals a modulo only while `kAnalysisSize` is a power of two. The value is stored
    // before the position is released, so a reader that acquires the position finds it in place.
    sh.analysis[apos & (kAnalysisSize - 1)].store(value);
    ++apos;
    sh.analysis_pos.store(apos, std::memory_order_release);
    run = peak < kSilencePeak ? run + 1 : 0;
  }

  if (frames > 0) sh.played_frames.fetch_add(frames, std::memory_order_relaxed);
  sh.silent_frames.store(run, std::memory_order_relaxed);

  // At 48000 Hz the limit is 576000 silent frames in a row, counted across periods through
  // `silent_frames`. Rate 0 is excluded because its limit would be 0 and met at once.
  if (sh.skip_silence.load(std::memory_order_relaxed) && rate != 0 &&
      run >= saturate_cast<std::uint64_t>(static_cast<double>(rate) * kSilenceLimitSeconds)) {
    zero_fill<Out>(buf, frames * n, len);
    sh.playing.store(false);
    sh.finished.store(true);
    return len;
  }

  if (frames < wanted) {
    // The end flag is read before the ring is measured again, so samples pushed before the flag
    // was set are still counted and not cut off.
    if (sh.decoder_eof.load() && st.reader.available() == 0) {
      // The track's last sample is the last one written.
      sh.playing.store(false);
      sh.finished.store(true);
      return frames * n;
    }
    sh.underruns.fetch_add(1, std::memory_order_relaxed);
  }
  zero_fill<Out>(buf, frames * n, len);
  return len;
}

// Owns the callback state, so the raw `Output::feed` pointer is valid only as long as this object
// lives.
class RenderCallbacks : public output::OutputCallbacks {
 public:
  RenderCallbacks(std::unique_ptr<CallbackState> st, output::SampleFormat f) : st_(std::move(st)), f_(f) {}
  std::size_t on_data(void* buffer, std::size_t samples) override {
    switch (f_) {
      case output::SampleFormat::F32: return render_f32(static_cast<float*>(buffer), samples, *st_);
      case output::SampleFormat::I32: return render_i32(static_cast<std::int32_t*>(buffer), samples, *st_);
      case output::SampleFormat::I16: return render_i16(static_cast<std::int16_t*>(buffer), samples, *st_);
    }
    return 0;
  }
  void on_error(const output::StreamError& e) override { on_stream_error(*st_->shared, e); }

 private:
  std::unique_ptr<CallbackState> st_;
  output::SampleFormat f_;
};

}  // namespace

// Full scale 1.0 becomes 2147483648, one more than the type holds, so the saturating cast is what
// yields 2147483647; -1.0 fits exactly.
std::int32_t to_i32_sample(float v) {
  return saturate_cast<std::int32_t>(static_cast<double>(v) * 2147483648.0);
}

std::int16_t to_i16_sample(float v) { return saturate_cast<std::int16_t>(v * 32768.0f); }

std::size_t render_f32(float* buffer, std::size_t len, CallbackState& st) { return render<F32Out>(buffer, len, st); }
std::size_t render_i32(std::int32_t* buffer, std::size_t len, CallbackState& st) {
  return render<I32Out>(buffer, len, st);
}
std::size_t render_i16(std::int16_t* buffer, std::size_t len, CallbackState& st) {
  return render<I16Out>(buffer, len, st);
}

void on_stream_error(EngineShared& shared, const output::StreamError& error) {
  if (error.kind == output::StreamErrorKind::DeviceGone ||
      error.kind == output::StreamErrorKind::Invalidated)
    shared.reopen_requested.store(true);
  shared.underruns.fetch_add(1);
  std::fprintf(stderr, "błąd strumienia audio: %s\n", error.text.c_str());
}

// The negated comparisons make a NaN volume, balance or set gain count as not neutral.
bool is_neutral(const EngineShared& sh) {
  constexpr float eps = 1.1920929e-7f;
  const float v = sh.volume.load();
  const float b = sh.balance.load();
  if (!(std::fabs(v - 1.0f) < eps)) return false;
  if (!(std::fabs(b - 0.5f) < eps)) return false;
  if (sh.level_gain.bits() != 0 && !(std::fabs(sh.level_gain.load() - 1.0f) < eps)) return false;
  return !sh.eq.is_active();
}

std::unique_ptr<output::OutputCallbacks> make_output_callbacks(std::unique_ptr<CallbackState> st,
                                                               output::SampleFormat format) {
  return std::make_unique<RenderCallbacks>(std::move(st), format);
}

}  // namespace nuvra::audio
