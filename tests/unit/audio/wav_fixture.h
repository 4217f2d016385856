#pragma once
// Small WAV files made at test time: 32-bit float samples, so what the engine plays can be
// compared with what was written.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace nuvra::fixtures {

inline std::filesystem::path temp_dir() {
  static std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nuvra-audio-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    return std::filesystem::path(made ? made : "/tmp");
  }();
  return dir;
}

// Writes `frames` frames of `channels` channels; sample(frame, channel) gives each value.
inline std::string write_wav(const std::string& name, std::uint32_t rate, std::uint16_t channels,
                             std::uint32_t frames,
                             const std::function<float(std::uint32_t, std::uint16_t)>& sample) {
  auto path = (temp_dir() / name).string();
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t data = frames * channels * 4;
  f.write("RIFF", 4);
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(3);  // IEEE float
  u16(channels);
  u32(rate);
  u32(rate * channels * 4);
  u16(static_cast<std::uint16_t>(channels * 4));
  u16(32);
  f.write("data", 4);
  u32(data);
  for (std::uint32_t i = 0; i < frames; ++i)
    for (std::uint16_t c = 0; c < channels; ++c) {
      float v = sample(i, c);
      f.write(reinterpret_cast<const char*>(&v), 4);
    }
  return path;
}

// A sine of `hz` at `amplitude` on every channel.
inline std::string write_tone(const std::string& name, std::uint32_t rate, std::uint16_t channels,
                              double seconds, double hz = 1000, float amplitude = 0.5f) {
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  return write_wav(name, rate, channels, frames, [=](std::uint32_t i, std::uint16_t) {
    return amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
  });
}

}  // namespace nuvra::fixtures
