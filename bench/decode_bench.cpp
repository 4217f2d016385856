// Decoding and resampling throughput in-process: each file given is opened the way the player
// opens a track, decoded packet by packet and converted to 48 kHz, as the decoder thread does,
// on one thread. Prints one line per file: seconds of audio per second of CPU time (the speed,
// "×"), and the CPU time. bench/decode.py runs it beside `ffmpeg -threads 1 … -f null -` on the
// same files.
//
//   decode_bench [--rate HZ] FILE...
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/decode/opened_track.h"
#include "audio/resample/resampler.h"

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int run(const std::string& path, std::uint32_t rate) {
  const double t0 = cpu_seconds();
  auto track = nuvra::audio::open_track(path);
  if (!track) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), track.error().c_str());
    return 1;
  }
  const auto& info = (*track)->info();
  std::optional<nuvra::Resampler> resampler;
  if (info.sample_rate != rate) {
    auto r = nuvra::Resampler::create(info.sample_rate, rate, static_cast<std::uint16_t>(info.channels));
    if (!r) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), r.error().c_str());
      return 1;
    }
    resampler.emplace(std::move(*r));
  }
  std::vector<float> out;
  std::uint64_t frames = 0;
  while ((*track)->read_packet() == nuvra::audio::OpenedTrack::Read::Packet) {
    if ((*track)->decode_packet() != nuvra::audio::DecodeStatus::Ok) continue;
    auto block = (*track)->block();
    frames += block.size() / (info.channels ? info.channels : 1);
    if (resampler) {
      out.clear();
      if (!resampler->process(block, out)) return 1;
    }
  }
  if (resampler) {
    out.clear();
    (void)resampler->flush(out);
  }
  const double cpu = cpu_seconds() - t0;
  const double audio = static_cast<double>(frames) / (info.sample_rate ? info.sample_rate : 1);
  std::printf("%s\t%s\t%.2f s audio\t%.3f s CPU\t%.0f x\n", path.c_str(), info.codec.c_str(), audio, cpu,
              cpu > 0 ? audio / cpu : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t rate = 48000;
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rate") && i + 1 < argc) {
      rate = static_cast<std::uint32_t>(std::atoi(argv[++i]));
      continue;
    }
    failures += run(argv[i], rate);
  }
  return failures ? 1 : 0;
}
