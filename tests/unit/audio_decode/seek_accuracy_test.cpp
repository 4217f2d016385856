// Seeks land on their target: what a track yields after a seek is what it yields at that frame
// when decoded from the start, for every container and codec the player reads, within 1 ms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio/decode/opened_track.h"
#include "fixtures.h"

namespace nuvra::audio {
namespace {

using namespace testing;

// The left channel of everything the track yields from where it stands, up to `frames` frames.
std::vector<float> left_channel(OpenedTrack& t, size_t frames) {
  std::vector<float> out;
  const size_t ch = t.info().channels;
  while (out.size() < frames && t.read_packet() == OpenedTrack::Read::Packet) {
    if (t.decode_packet() != DecodeStatus::Ok) continue;
    auto b = t.block();
    for (size_t i = 0; i < b.size() && out.size() < frames; i += ch) out.push_back(b[i]);
  }
  return out;
}

// The lag (in frames) at which `got` best matches `ref` shifted by `at`, over a window that starts
// `skip` frames into `got` (after the decoder has settled), searched within ±`range` frames.
long best_lag(const std::vector<float>& ref, const std::vector<float>& got, size_t at, size_t skip, size_t window,
              long range, double& residue) {
  long best = 0;
  double best_err = std::numeric_limits<double>::infinity();
  for (long lag = -range; lag <= range; ++lag) {
    const long start = static_cast<long>(at + skip) + lag;
    if (start < 0 || static_cast<size_t>(start) + window > ref.size()) continue;
    double err = 0;
    for (size_t i = 0; i < window && err < best_err; ++i) {
      const double d = static_cast<double>(got[skip + i]) - ref[static_cast<size_t>(start) + i];
      err += d * d;
    }
    if (err < best_err) {
      best_err = err;
      best = lag;
    }
  }
  double power = 0;
  for (size_t i = 0; i < window; ++i) power += static_cast<double>(got[skip + i]) * got[skip + i];
  residue = power > 0 ? best_err / power : 1.0;
  return best;
}

TEST(SeekAccuracy, SeeksLandOnTheirTargetInEveryFormat) {
  // Noise tells every position from its neighbours; six seconds leave room for seeks anywhere.
  const std::string src44 = fixture("seek-src44.wav", "sox -R -n -r 44100 -c 2 -b 16 {out} synth 6 pinknoise gain -8");
  const std::string src48 = fixture("seek-src48.wav", "sox -R -n -r 48000 -c 2 -b 16 {out} synth 6 pinknoise gain -8");
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"wav", src44},
      {"flac", fixture("seek.flac", "sox '" + src44 + "' {out}")},
      {"vorbis", fixture("seek.ogg", "ffmpeg -v error -y -i '" + src44 + "' -c:a libvorbis -q:a 6 {out}")},
      {"opus", fixture("seek.opus", "opusenc --quiet --bitrate 192 '" + src48 + "' {out}")},
      {"mp3", fixture("seek.mp3", "ffmpeg -v error -y -i '" + src44 + "' -c:a libmp3lame -b:a 256k {out}")},
      {"mp3 vbr", fixture("seek-vbr.mp3", "ffmpeg -v error -y -i '" + src44 + "' -c:a libmp3lame -q:a 2 {out}")},
      {"aac adts", fixture("seek.aac", "ffmpeg -v error -y -i '" + src44 + "' -c:a aac -b:a 256k -f adts {out}")},
      {"aac m4a", fixture("seek.m4a", "ffmpeg -v error -y -i '" + src44 + "' -c:a aac -b:a 256k {out}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto whole = open_track(c.path);
    ASSERT_TRUE(whole.ok()) << whole.error();
    const uint32_t rate = (*whole)->info().sample_rate;
    const auto ref = left_channel(**whole, std::numeric_limits<size_t>::max());
    ASSERT_GT(ref.size(), rate * 5u);
    const size_t skip = rate / 10, window = rate / 10;  // judge 100–200 ms after the target
    for (double seconds : {0.5, 1.0, 2.37, 4.2}) {
      SCOPED_TRACE(seconds);
      auto track = open_track(c.path);
      ASSERT_TRUE(track.ok());
      const auto frame = static_cast<uint64_t>(seconds * rate);
      ASSERT_TRUE((*track)->seek(frame).ok());
      const auto got = left_channel(**track, skip + window);
      ASSERT_EQ(got.size(), skip + window);
      double residue = 0;
      const long lag = best_lag(ref, got, frame, skip, window, static_cast<long>(rate / 20), residue);
      EXPECT_LE(std::labs(lag), static_cast<long>(rate / 1000)) << "landed " << lag * 1000.0 / rate << " ms off";
      EXPECT_LT(residue, 0.01) << "what plays after the seek is not the track at any nearby position";
    }
  }
}

}  // namespace
}  // namespace nuvra::audio
