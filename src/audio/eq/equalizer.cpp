/*
 * Keeps the band settings as atomic cells and turns them into filter sections for the streams to
 * copy. The constructor, set and set_rate hold write_m_ while they store settings and call
 * recompute(), which brackets its writes with two steps of generation_. A reader takes no lock:
 * try_copy_coefficients accepts its copy only when that counter was even and did not move.
 * is_active and state() read the cells one by one, so during a set they can see old and new
 * settings mixed.
 */
#include "audio/eq/equalizer.h"

#include <algorithm>
#include <cmath>

#include "common/json_writer.h"

namespace nuvra::audio {
namespace {

// The finite test comes first because std::clamp would return a NaN as it is. An infinity also
// becomes the replacement, not the nearer limit.
float sanitise(float v, float lo, float hi, float replacement) {
  if (!std::isfinite(v)) return replacement;
  return std::clamp(v, lo, hi);
}

}  // namespace

// At 0 dB, a is 1 and the b and a coefficients match, so the section changes nothing. At 12 dB, a
// is about 1.995 and the gain at freq is its square, about 3.98.
Biquad peaking_section(float gain_db, float freq, float q, float rate) {
  // At 44100 Hz the limit is 19845 Hz, so a band set to 20000 Hz passes through until the rate
  // rises.
  if (freq >= 0.45f * rate) return Biquad{};
  float a = std::pow(10.0f, gain_db / 40.0f);
  float w0 = 6.2831855f * freq / rate;
  float alpha = std::sin(w0) / (2.0f * q);
  float a0 = 1.0f + alpha / a;
  Biquad b;
  b.b0 = (1.0f + alpha * a) / a0;
  b.b1 = -2.0f * std::cos(w0) / a0;
  b.b2 = (1.0f - alpha * a) / a0;
  b.a1 = b.b1;
  b.a2 = (1.0f - alpha / a) / a0;
  return b;
}

std::array<float, kBands> Equalizer::default_qualities() {
  std::array<float, kBands> q{};
  const auto& c = kDefaultBands;
  for (std::size_t k = 0; k < kBands; ++k) {
    float upper = 0, lower = 0;
    if (k + 1 < kBands) upper = std::sqrt(c[k] * c[k + 1]);
    if (k > 0) lower = std::sqrt(c[k - 1] * c[k]);
    // The first and last bands lack a neighbour, so their outer edge mirrors the inner one around
    // the centre. Band 0 has upper 101 and lower 3600 / 101 = 35.6, giving 60 / 65.4 = 0.92. The
    // last band comes to about 7.5 and is clamped to 4.
    if (k == 0) lower = c[0] * c[0] / upper;
    if (k + 1 == kBands) upper = c[k] * c[k] / lower;
    q[k] = std::clamp(c[k] / (upper - lower), 0.7f, 4.0f);
  }
  return q;
}

Equalizer::Equalizer() {
  auto dq = default_qualities();
  for (std::size_t k = 0; k < kBands; ++k) {
    gains_[k].store(0.0f);
    freqs_[k].store(kDefaultBands[k]);
    qs_[k].store(dq[k]);
  }
  std::lock_guard lock(write_m_);
  recompute();
}

void Equalizer::set(float preamp, std::span<const float> gains, std::span<const float> frequencies,
                    std::span<const float> qualities) {
  std::lock_guard lock(write_m_);
  preamp_.store(sanitise(preamp, -kEqRange, kEqRange, 0.0f));
  for (std::size_t k = 0; k < std::min(gains.size(), kBands); ++k)
    gains_[k].store(sanitise(gains[k], -kEqRange, kEqRange, 0.0f));
  for (std::size_t k = 0; k < std::min(frequencies.size(), kBands); ++k)
    freqs_[k].store(sanitise(frequencies[k], kEqMinHz, kEqMaxHz, kEqMinHz));
  for (std::size_t k = 0; k < std::min(qualities.size(), kBands); ++k)
    qs_[k].store(sanitise(qualities[k], kEqMinQ, kEqMaxQ, kEqMinQ));
  recompute();
}

void Equalizer::set_rate(std::uint32_t rate) {
  std::lock_guard lock(write_m_);
  if (rate == 0 || rate == rate_.load()) return;
  rate_.store(rate);
  recompute();
}

void Equalizer::recompute() {
  // The counter turns odd before the first coefficient changes and even after the last. Without
  // write_m_, two writers could make it even halfway through.
  generation_.fetch_add(1, std::memory_order_seq_cst);
  std::uint32_t sr = rate_.load();
  float r = sr == 0 ? 1.0f : static_cast<float>(sr);
  for (std::size_t k = 0; k < kBands; ++k) {
    Biquad b = peaking_section(gains_[k].load(), freqs_[k].load(), qs_[k].load(), r);
    coeffs_[k][0].store(b.b0);
    coeffs_[k][1].store(b.b1);
    coeffs_[k][2].store(b.b2);
    coeffs_[k][3].store(b.a1);
    coeffs_[k][4].store(b.a2);
  }
  generation_.fetch_add(1, std::memory_order_seq_cst);
}

bool Equalizer::is_active() const {
  if (!on()) return false;
  if (std::fabs(preamp_.load()) > 0.01f) return true;
  for (const auto& g : gains_)
    if (std::fabs(g.load()) > 0.01f) return true;
  return false;
}

bool Equalizer::try_copy_coefficients(std::array<Biquad, kBands>& out) const {
  std::uint32_t g = generation_.load(std::memory_order_seq_cst);
  if (g & 1u) return false;
  std::array<Biquad, kBands> copy;
  for (std::size_t k = 0; k < kBands; ++k)
    copy[k] = Biquad{coeffs_[k][0].load(), coeffs_[k][1].load(), coeffs_[k][2].load(),
                     coeffs_[k][3].load(), coeffs_[k][4].load()};
  // A writer that started or finished during the copy has moved the counter, so the sections may
  // be mixed and are dropped.
  if (generation_.load(std::memory_order_seq_cst) != g) return false;
  out = copy;
  return true;
}

EqState Equalizer::state() const {
  EqState s;
  s.on = on();
  s.preamp = preamp_.load();
  for (std::size_t k = 0; k < kBands; ++k) {
    s.gains[k] = gains_[k].load();
    s.bands[k] = freqs_[k].load();
    s.qualities[k] = qs_[k].load();
  }
  return s;
}

Json to_json(const EqState& s) {
  auto list = [](const auto& values) { return json_f32_array(values); };
  Json j = Json::object();
  j["on"] = s.on;
  j["preamp"] = json_f32(s.preamp);
  j["gains"] = list(s.gains);
  j["bands"] = list(s.bands);
  j["qualities"] = list(s.qualities);
  j["default_bands"] = list(kDefaultBands);
  j["default_qualities"] = list(Equalizer::default_qualities());
  j["range"] = json_f32(kEqRange);
  j["min_hz"] = json_f32(kEqMinHz);
  j["max_hz"] = json_f32(kEqMaxHz);
  j["min_q"] = json_f32(kEqMinQ);
  j["max_q"] = json_f32(kEqMaxQ);
  return j;
}

}  // namespace nuvra::audio
