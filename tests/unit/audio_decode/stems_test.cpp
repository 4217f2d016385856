// The samples file for stem analysis: content, channels, offsets, limits, cancel and failures.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "audio/decode/opened_track.h"
#include "audio/stems/analysis_samples.h"
#include "fixtures.h"

namespace nuvra::audio {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Reads the file as 32-bit floats stored low byte first, building each from its four bytes so that
// the result doesn't depend on the host's byte order: 00 00 80 3f becomes 0x3f800000, which is
// 1.0. The division drops up to three trailing bytes, so a torn last sample shows only in a check
// of the file size.
std::vector<float> floats_of(const fs::path& path) {
  const auto bytes = read_bytes(path);
  std::vector<float> f(bytes.size() / 4);
  for (size_t i = 0; i < f.size(); ++i) {
    uint32_t u = 0;
    for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
    f[i] = std::bit_cast<float>(u);
  }
  return f;
}

// The reference for the samples files: every block that decodes, joined in packet order.
// Timestamps are ignored, so a stream that starts late gets no leading silence here.
std::vector<float> decode_all(const std::string& path) {
  auto track = open_track(path);
  EXPECT_TRUE(track.ok());
  std::vector<float> all;
  while ((*track)->read_packet() == OpenedTrack::Read::Packet)
    if ((*track)->decode_packet() == DecodeStatus::Ok) all.insert(all.end(), (*track)->block().begin(), (*track)->block().end());
  return all;
}

// Clears what an earlier run left, so that file counts start from zero. The folder itself is not
// created; that is left to the code under test.
fs::path fresh_folder(const std::string& name) {
  const fs::path p = fixture_dir() / name;
  fs::remove_all(p);
  return p;
}

// Counts the direct entries. A missing folder counts as empty, because the directory iterator
// would throw on it.
size_t files_in(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AnalysisSamples, StereoFileHoldsTheDecodedSamples) {
  const fs::path folder = fresh_folder("cache/deep/stems");  // missing parents are made
  CancelSlot cancel;
  auto out = decode_for_analysis(sine_flac(), folder, cancel);
  // The streamed message is evaluated only when the assertion fails, so std::get<Error> does not
  // throw on success.
  ASSERT_TRUE(std::holds_alternative<AnalysisSamples>(out)) << std::get<Error>(out).message;
  const auto& s = std::get<AnalysisSamples>(out);
  EXPECT_EQ(s.sample_rate, 44100u);
  EXPECT_EQ(s.path.parent_path(), folder);
  EXPECT_TRUE(std::regex_match(s.path.filename().string(), std::regex(R"(\.input-[0-9a-f]{16}\.f32)")));
  // One second: 44100 frames of two 4-byte floats, 352,800 bytes with no header.
  EXPECT_EQ(fs::file_size(s.path), 44100u * 8);
  EXPECT_EQ(floats_of(s.path), decode_all(sine_flac()));

  // A second run on the same source takes a name of its own, so it cannot overwrite samples still
  // in use from the first.
  auto again = decode_for_analysis(sine_flac(), folder, cancel);
  ASSERT_TRUE(std::holds_alternative<AnalysisSamples>(again));
  EXPECT_NE(std::get<AnalysisSamples>(again).path, s.path);
  EXPECT_EQ(files_in(folder), 2u);
}

TEST(AnalysisSamples, MonoAndSurroundBecomeStereo) {
  CancelSlot cancel;
  const std::string mono = fixture("mono-tone.wav", "sox -n -r 22050 -c 1 -b 16 {out} synth 0.5 sine 500");
  auto out = decode_for_analysis(mono, fresh_folder("mono"), cancel);
  ASSERT_TRUE(std::holds_alternative<AnalysisSamples>(out));
  const auto f = floats_of(std::get<AnalysisSamples>(out).path);
  // Half a second at 22050 Hz is 11025 frames, each written twice over; the source rate is kept.
  ASSERT_EQ(f.size(), 11025u * 2);
  for (size_t i = 0; i < f.size(); i += 2) ASSERT_EQ(f[i], f[i + 1]) << i;

  const std::string surround = fixture("surround.flac",
                                       "sox -n -r 44100 -c 6 -b 16 {out} synth 0.5 sine 300 sine 400 sine 500 "
                                       "sine 60 sine 700 sine 800 gain -12");
  out = decode_for_analysis(surround, fresh_folder("surround"), cancel);
  ASSERT_TRUE(std::holds_alternative<AnalysisSamples>(out));
  // The decoded blocks match the file sample for sample, and the file holds 8 bytes a frame, so
  // the six channels are already down to two when the track yields them.
  EXPECT_EQ(floats_of(std::get<AnalysisSamples>(out).path), decode_all(surround));
  EXPECT_EQ(fs::file_size(std::get<AnalysisSamples>(out).path), 22050u * 8);
}

TEST(AnalysisSamples, BlocksLandAtTheirTimestamps) {
  // The stream starts 0.5 s late: the file starts with that much silence, then the audio.
  const std::string late = fixture("late.m4a", "ffmpeg -v error -y -i '" + sine_wav() +
                                                   "' -c:a alac -output_ts_offset 0.5 {out}");
  CancelSlot cancel;
  auto out = decode_for_analysis(late, fresh_folder("late"), cancel);
  ASSERT_TRUE(std::holds_alternative<AnalysisSamples>(out)) << std::get<Error>(out).message;
  const auto f = floats_of(std::get<AnalysisSamples>(out).path);
  // ALAC is lossless, so the WAV it was made from can be compared exactly.
  const auto audio = decode_all(sine_wav());
  // Half a second of silence is 22050 stereo frames. The size must hold before std::equal runs, as
  // it reads audio.size() samples from f unchecked.
  ASSERT_EQ(f.size(), 22050u * 2 + audio.size());
  for (size_t i = 0; i < 22050u * 2; ++i) ASSERT_EQ(f[i], 0.0f) << i;
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), f.begin() + 22050 * 2));
}

TEST(AnalysisSamples, TwentyMinutesIsTheLimit) {
  CancelSlot cancel;
  // The low rate keeps twenty minutes down to 1,200,000 frames, 9.6 MB on disk.
  const std::string exact = fixture("limit.wav", "sox -n -r 1000 -c 1 -b 16 {out} synth 1200 sine 100");
  auto out = decode_for_analysis(exact, fresh_folder("limit"), cancel);
  ASSERT_TRUE(std::holds_alternative<AnalysisSamples>(out)) << std::get<Error>(out).message;
  EXPECT_EQ(fs::file_size(std::get<AnalysisSamples>(out).path), 1200000u * 8);

  // One millisecond more is a single frame at 1000 Hz: 1,200,001 frames fail where 1,200,000 pass.
  const std::string longer = fixture("over.wav", "sox -n -r 1000 -c 1 -b 16 {out} synth 1200.001 sine 100");
  const fs::path folder = fresh_folder("over");
  out = decode_for_analysis(longer, folder, cancel);
  ASSERT_TRUE(std::holds_alternative<Error>(out));
  EXPECT_EQ(std::get<Error>(out).message, "utwór jest za długi do analizy");
  EXPECT_EQ(files_in(folder), 0u);  // the partly written file is gone
}

TEST(AnalysisSamples, CancelAndFailuresLeaveNoFile) {
  const fs::path folder = fresh_folder("fails");
  CancelSlot cancelled;
  // Cancelled before the call, so the outcome doesn't depend on timing. It comes back as its own
  // alternative, not as an Error.
  cancelled.cancel();
  EXPECT_TRUE(std::holds_alternative<AnalysisCancelled>(decode_for_analysis(sine_wav(), folder, cancelled)));
  EXPECT_EQ(files_in(folder), 0u);

  CancelSlot cancel;
  // A valid header with no frames: the file opens, but there is nothing to write.
  const std::string empty = fixture("empty.wav", "sox -n -r 44100 -c 2 -b 16 {out} trim 0 0");
  auto out = decode_for_analysis(empty, folder, cancel);
  ASSERT_TRUE(std::holds_alternative<Error>(out));
  EXPECT_EQ(std::get<Error>(out).message, "plik nie zawiera dźwięku");
  EXPECT_EQ(files_in(folder), 0u);

  const std::string missing = (fixture_dir() / "gone.wav").string();
  out = decode_for_analysis(missing, folder, cancel);
  ASSERT_TRUE(std::holds_alternative<Error>(out));
  EXPECT_EQ(std::get<Error>(out).message, "nie mogę otworzyć " + missing + ": No such file or directory");

  // A file where the folder should be.
  const fs::path blocked = fixture_dir() / "blocked";
  // The temporary stream closes at the end of this statement, so the file exists before the call
  // below tries to make a folder under it.
  std::ofstream(blocked) << "x";
  out = decode_for_analysis(sine_wav(), blocked / "stems", cancel);
  ASSERT_TRUE(std::holds_alternative<Error>(out));
  EXPECT_TRUE(std::get<Error>(out).message.starts_with("nie mogę przygotować cache: ")) << std::get<Error>(out).message;
}

TEST(StereoFrames, WidthDecidesWhatIsWritten) {
  struct Case {
    std::vector<float> samples;
    size_t width;
    std::vector<float> written;
  } cases[] = {
      {{1, 2, 3}, 1, {1, 1, 2, 2, 3, 3}},
      {{1, 2, 3, 4, 5}, 2, {1, 2, 3, 4}},       // a trailing half frame is dropped
      {{1, 2, 3, 4, 5, 6, 7}, 3, {1, 2, 4, 5}}, // samples past the second are not written
      {{}, 2, {}},
  };
  // The width is the number of samples per input frame. With width 3, seven samples make two whole
  // frames, of which 1, 2 and 4, 5 are written; the seventh belongs to an unfinished frame.
  for (const auto& c : cases) {
    std::ostringstream out;
    ASSERT_TRUE(write_stereo_frames(c.samples, c.width, out).ok());
    const std::string bytes = out.str();
    // Checked first, since the loop below indexes the bytes by the expected length.
    ASSERT_EQ(bytes.size(), c.written.size() * 4);
    for (size_t i = 0; i < c.written.size(); ++i) {
      const uint32_t u = std::bit_cast<uint32_t>(c.written[i]);
      for (int b = 0; b < 4; ++b) ASSERT_EQ(static_cast<uint8_t>(bytes[i * 4 + b]), (u >> (8 * b)) & 0xff);
    }
  }
  std::ostringstream broken;
  // A stream that is already bad refuses every write, as a full disk would, and the failure has to
  // reach the caller.
  broken.setstate(std::ios::badbit);
  EXPECT_FALSE(write_stereo_frames(std::vector<float>{1, 2}, 2, broken).ok());
  // 255 is ff in hex, padded with zeros to the sixteen digits that the file name pattern above
  // expects.
  EXPECT_EQ(analysis_file_name(255), ".input-00000000000000ff.f32");
}

}  // namespace
}  // namespace nuvra::audio
