// What playing from stems costs: the engine plays the same 48 kHz stereo track to the session's
// default sink (a null sink) twice per round, once decoded as it is and once with four stems of it
// mixed in its place, and the process's CPU time over the played stretch is scaled to one minute
// of playback. Rounds alternate the two, so that a machine that grows busier weighs on both; the
// figure of each is the median over the rounds. Run by scripts/bench.sh (name "stems").
//
//   stem_playback_bench [--seconds 30] [--rounds 3]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/output/pulse_host.h"
#include "deconstruct/mixer/stem_mix.h"

namespace {

namespace fs = std::filesystem;
using namespace nuvra;

constexpr std::uint32_t kRate = 48000;
constexpr int kStems = 4;
constexpr double kHz[kStems] = {80, 440, 1800, 6000};

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void put16(std::ofstream& f, std::int16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); }
void put32(std::ofstream& f, std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); }

// The track (a WAV of the four tones summed) and its four stems (one tone each, raw 16-bit).
void write_material(const fs::path& dir, double seconds) {
  const auto frames = static_cast<std::uint32_t>(seconds * kRate);
  std::ofstream wav(dir / "track.wav", std::ios::binary);
  wav.write("RIFF", 4);
  put32(wav, 36 + frames * 4);
  wav.write("WAVEfmt ", 8);
  put32(wav, 16);
  put32(wav, 1 | (2u << 16));
  put32(wav, kRate);
  put32(wav, kRate * 4);
  put32(wav, 4 | (16u << 16));
  wav.write("data", 4);
  put32(wav, frames * 4);
  std::vector<std::ofstream> stems;
  for (int s = 0; s < kStems; ++s) stems.emplace_back(dir / ("stem-" + std::to_string(s) + ".pcm"), std::ios::binary);
  for (std::uint32_t i = 0; i < frames; ++i) {
    double sum = 0;
    for (int s = 0; s < kStems; ++s) {
      const double v = 0.2 * std::sin(2 * std::numbers::pi * kHz[s] * i / kRate);
      const auto q = static_cast<std::int16_t>(std::lround(v * 32767));
      put16(stems[s], q);
      put16(stems[s], q);
      sum += v;
    }
    const auto q = static_cast<std::int16_t>(std::lround(sum * 32767));
    put16(wav, q);
    put16(wav, q);
  }
}

// CPU seconds per minute of playback over `seconds` of playing, after a second to settle.
double play_once(const std::shared_ptr<audio::output::Host>& host, const fs::path& dir, double seconds,
                 bool with_stems) {
  audio::EngineOptions options;
  options.host = host;
  auto engine = audio::Engine::create(options);
  if (!engine) {
    std::fprintf(stderr, "engine: %s\n", engine.error().c_str());
    std::exit(1);
  }
  const auto track = (dir / "track.wav").string();
  if (auto r = (*engine)->load(track); !r) {
    std::fprintf(stderr, "load: %s\n", r.error().c_str());
    std::exit(1);
  }
  if (with_stems) {
    std::vector<deconstruct::StemDef> defs;
    std::vector<fs::path> paths;
    for (int s = 0; s < kStems; ++s) {
      defs.push_back({"s" + std::to_string(s), "other", std::nullopt, std::nullopt});
      paths.push_back(dir / ("stem-" + std::to_string(s) + ".pcm"));
    }
    const auto frames = static_cast<std::uint64_t>(fs::file_size(paths[0]) / 4);
    auto mix = deconstruct::StemMix::open(defs, paths, frames);
    if (!mix) {
      std::fprintf(stderr, "stems: %s\n", mix.error().c_str());
      std::exit(1);
    }
    (*mix)->controls()[1].set_level(0.7f);  // not every stem at unity, as a listener would have it
    (*engine)->set_stems(*mix);
  }
  (*engine)->send(audio::cmd::Play{});
  auto wait_position = [&](double at) {
    while ((*engine)->snapshot().position < at) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  wait_position(1.0);
  const double p0 = (*engine)->snapshot().position, c0 = cpu_seconds();
  wait_position(1.0 + seconds);
  const double p1 = (*engine)->snapshot().position, c1 = cpu_seconds();
  (*engine)->send(audio::cmd::Stop{});
  const auto underruns = (*engine)->snapshot().underruns;
  if (underruns) std::fprintf(stderr, "%s: %llu underruns\n", with_stems ? "stems" : "track", static_cast<unsigned long long>(underruns));
  return (c1 - c0) * 60.0 / (p1 - p0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 30;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[++i]);
  }
  auto host = audio::output::make_pulse_host("Nuvra stem benchmark");
  if (!host->default_output()) {
    std::fprintf(stderr, "no sound server answers\n");
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("nuvra-stem-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  write_material(dir, seconds + 3);
  std::vector<double> plain, stems;
  for (int r = 0; r < rounds; ++r) {
    plain.push_back(play_once(host, dir, seconds, false));
    stems.push_back(play_once(host, dir, seconds, true));
    std::printf("round %d\ttrack %.3f s\tfour stems %.3f s CPU per minute\n", r + 1, plain.back(), stems.back());
    std::fflush(stdout);
  }
  const double a = median(plain), b = median(stems);
  std::printf("track alone\t%.3f s CPU per minute of playback\n", a);
  std::printf("four stems\t%.3f s CPU per minute of playback\n", b);
  std::printf("stems / track\t%.2f (%+.0f %%)\n", b / a, (b / a - 1) * 100);
  fs::remove_all(dir);
  return 0;
}
