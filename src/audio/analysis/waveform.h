#pragma once
// The waveform of what is heard: 128 signed peaks of the 1,024 newest ring samples.
#include <array>
#include <span>
#include <vector>

namespace nuvra::audio {

struct EngineShared;

inline constexpr std::size_t kWaveformPoints = 128;

// The signed peak of each chunk of `chunk` samples (the last may be shorter): the earliest sample
// of the largest magnitude, clamped to [-1, 1]; 0 for an all-zero chunk; a NaN never wins.
std::vector<float> chunk_peaks(std::span<const float> samples, std::size_t chunk);

// 128 zeros unless something plays or is captured.
std::array<float, kWaveformPoints> waveform(const EngineShared& shared);

}  // namespace nuvra::audio
