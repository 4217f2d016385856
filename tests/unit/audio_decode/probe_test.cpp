// Opening and probing: the TrackInfo of each container the player reads, the errors of bad input,
// the extension hint and the stereo fold of larger layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "audio/decode/downmix.h"
#include "audio/decode/extensions.h"
#include "audio/decode/opened_track.h"
#include "audio/decode/timestamps.h"
#include "fixtures.h"

namespace nuvra::audio {
namespace {

using namespace testing;

// Generates small audio files with command-line tools, opens them through probe_track or
// open_track, and compares the reported facts, errors and samples with known values. Most inputs
// come from one half-second AIFF that is re-encoded per format, so one source serves many
// containers. Reading follows one pattern: read_packet, then decode_packet, then block(), whose
// samples belong to the packet just decoded. Other tests call the stereo fold, the timestamp
// conversion, the JSON output and the extension table directly, without a file.
std::string half_aiff() { return fixture("half.aiff", "sox -n -r 44100 -c 2 -b 16 {out} synth 0.5 sine 440"); }
std::string from_aiff(const char* name, const char* codec) {
  // The extension in name picks the container and codec picks the encoder. The source has 22050
  // frames at 44100 Hz, hence the 0.5 s expected of these files.
  return fixture(name, "ffmpeg -v error -y -i '" + half_aiff() + "' -c:a " + codec + " {out}");
}
std::string aiff() { return half_aiff(); }
std::string alac_caf() { return from_aiff("alac.caf", "alac"); }
std::string alac_m4a() { return from_aiff("alac.m4a", "alac"); }
std::string vorbis_ogg() { return from_aiff("vorbis.ogg", "libvorbis"); }
std::string adpcm_ms_wav() { return from_aiff("adpcm-ms.wav", "adpcm_ms"); }
std::string adpcm_ima_wav() { return from_aiff("adpcm-ima.wav", "adpcm_ima_wav"); }
std::string pcm_caf() { return fixture("pcm.caf", "sox -n -r 44100 -c 2 -b 16 {out} synth 6 sine 440"); }
std::string mp3_without_frame_count() {
  // Without the Xing header the file states no frame count, so its length has to be reported as
  // unknown.
  return fixture("no-xing.mp3", "ffmpeg -v error -y -i '" + sine_wav() + "' -c:a libmp3lame -b:a 128k -write_xing 0 {out}");
}
std::string flac24() { return fixture("hi.flac", "sox -n -r 96000 -c 1 -b 24 {out} synth 0.5 sine 440"); }

struct ProbeCase {
  const char* name;
  std::string (*make)();
  const char* codec;
  uint32_t rate;
  uint16_t channels;
  // Empty for the lossy codecs, ADPCM included, where a sample has no fixed stored width. ALAC and
  // FLAC do report one.
  std::optional<uint32_t> bits;
  double seconds;    // expected duration; kUnknownLength for a track that states none
  double tolerance;  // some containers state their length only to a whole packet
};

class ProbeFormats : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeFormats, ReportsTrackInfo) {
  const ProbeCase& c = GetParam();
  auto info = probe_track(c.make());
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->codec, c.codec);
  EXPECT_EQ(info->sample_rate, c.rate);
  EXPECT_EQ(info->channels, c.channels);
  EXPECT_EQ(info->bits_per_sample, c.bits);
  // kUnknownLength has to be tested with isnan, since NaN compares unequal even to itself.
  if (std::isnan(c.seconds)) {
    // A guess from the bit rate is no length, and no length is not a length of zero.
    EXPECT_TRUE(std::isnan(info->duration_seconds)) << info->duration_seconds;
    EXPECT_EQ(info->total_frames, 0u);
    EXPECT_EQ(to_json(*info)["duration_seconds"], nullptr);
    return;
  }
  // A tolerance of 0.0 demands the exact value.
  EXPECT_NEAR(info->duration_seconds, c.seconds, c.tolerance);
  // The two length fields must agree: 22050 frames at 44100 Hz are 0.5 s.
  EXPECT_DOUBLE_EQ(info->duration_seconds, static_cast<double>(info->total_frames) / info->sample_rate);
}

// The first field of a row becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Containers, ProbeFormats,
    ::testing::Values(ProbeCase{"wav", sine_wav, "pcm_s16le", 44100, 2, 16, 1.0, 0.0},
                      ProbeCase{"flac", sine_flac, "flac", 44100, 2, 16, 1.0, 0.0},
                      ProbeCase{"mp3", sine_mp3, "mp3", 44100, 2, std::nullopt, 1.0, 0.06},
                      ProbeCase{"m4a", sine_aac_m4a, "aac", 44100, 2, std::nullopt, 1.0, 0.03},
                      ProbeCase{"adts", sine_aac_adts, "aac", 44100, 2, std::nullopt, kUnknownLength, 0.0},
                      ProbeCase{"mp3_without_frame_count", mp3_without_frame_count, "mp3", 44100, 2, std::nullopt,
                                kUnknownLength, 0.0},
                      ProbeCase{"ogg_opus", opus_ogg, "opus", 48000, 2, std::nullopt, 1.0, 0.0},
                      ProbeCase{"webm_opus", opus_webm, "opus", 48000, 2, std::nullopt, 1.0, 0.01},
                      ProbeCase{"mp4_opus", opus_mp4, "opus", 48000, 2, std::nullopt, 1.0, 0.0},
                      ProbeCase{"aiff", aiff, "pcm_s16be", 44100, 2, 16, 0.5, 0.0},
                      ProbeCase{"caf_pcm", pcm_caf, "pcm_s16be", 44100, 2, 16, 6.0, 0.0},  // 264,600 frames counted
                      ProbeCase{"caf_alac", alac_caf, "alac", 44100, 2, 16, 0.5, 0.06},
                      ProbeCase{"m4a_alac", alac_m4a, "alac", 44100, 2, 16, 0.5, 0.0},
                      ProbeCase{"ogg_vorbis", vorbis_ogg, "vorbis", 44100, 2, std::nullopt, 0.5, 0.01},
                      ProbeCase{"wav_adpcm_ms", adpcm_ms_wav, "adpcm_ms", 44100, 2, std::nullopt, 0.5, 0.01},
                      ProbeCase{"wav_adpcm_ima", adpcm_ima_wav, "adpcm_ima_wav", 44100, 2, std::nullopt, 0.5, 0.01},
                      ProbeCase{"flac_24bit_mono", flac24, "flac", 96000, 1, 24, 0.5, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Probe, DecodesWholeWavExactly) {
  auto track = open_track(sine_wav());
  ASSERT_TRUE(track.ok()) << track.error();
  uint64_t frames = 0, expected_position = 0;
  while ((*track)->read_packet() == OpenedTrack::Read::Packet) {
    // Positions are in source frames and must continue without gap or overlap: each packet starts
    // at the number of frames decoded so far.
    EXPECT_EQ((*track)->packet_position(), expected_position);
    ASSERT_EQ((*track)->decode_packet(), DecodeStatus::Ok);
    // The block is interleaved stereo, so two floats make one frame.
    const uint64_t n = (*track)->block().size() / 2;
    frames += n;
    expected_position += n;
  }
  EXPECT_EQ(frames, 44100u);
}

TEST(Probe, BadInputGivesPolishErrors) {
  const std::string missing = (fixture_dir() / "missing.wav").string();
  auto r = probe_track(missing);
  ASSERT_FALSE(r.ok());
  // The whole message is compared, including the system's own error text.
  EXPECT_EQ(r.error(), "nie mogę otworzyć " + missing + ": No such file or directory");

  const std::string text = (fixture_dir() / "notes.mp3").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // probe reads it.
  std::ofstream(text) << "this is not audio at all, just a few words of text\n";
  r = probe_track(text);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("nieznany format " + text + ": ")) << r.error();

  // A directory exists but cannot be read as a file, so it must fail at opening and not as an
  // unknown format.
  r = probe_track(fixture_dir().string());
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("nie mogę otworzyć ")) << r.error();

  // A codec the player has no decoder for.
  const std::string yamaha = from_aiff("yamaha.wav", "adpcm_yamaha");
  // The WAV container itself is recognised here, so this error comes from a later step than the
  // unknown-format one.
  r = probe_track(yamaha);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("brak dekodera dla tego strumienia: ")) << r.error();

  // A video without sound has no track to play.
  const std::string video = fixture("silent-video.mkv",
                                    "ffmpeg -v error -y -f lavfi -i color=c=black:s=32x32:d=0.2 -c:v ffv1 {out}");
  r = probe_track(video);
  ASSERT_FALSE(r.ok());
  // The container opens and has a stream, but none of them is audio.
  EXPECT_EQ(r.error(), "plik nie zawiera ścieżki dźwiękowej");
}

TEST(Probe, ContainerDecidesNotTheExtension) {
  // A FLAC file named .MP3: the upper-case hint is only a hint, the content wins.
  const std::string named = (fixture_dir() / "really-flac.MP3").string();
  // Overwriting lets the test run again in a directory that still holds the earlier copy.
  std::filesystem::copy_file(sine_flac(), named, std::filesystem::copy_options::overwrite_existing);
  auto info = probe_track(named);
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->codec, "flac");
}

TEST(Probe, FormatsThatOpenOtherResourcesAreRefused) {
  // Playlists and scripts would make the framework open paths and URLs of their own choosing.
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:///etc/passwd\n#EXT-X-ENDLIST\n"},
      {"script.ffconcat", "ffconcat version 1.0\nfile '/etc/passwd'\n"},
      {"page.sdp", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=audio 5004 RTP/AVP 0\n"},
  };
  for (const auto& c : cases) {
    const std::string path = (fixture_dir() / c.name).string();
    std::ofstream(path) << c.text;
    auto r = probe_track(path);
    ASSERT_FALSE(r.ok()) << c.name;
    // The refusal must be the unknown-format error. An error about the file named inside would
    // mean that the playlist had been followed.
    EXPECT_TRUE(r.error().starts_with("nieznany format " + path + ": ")) << r.error();
  }
}

// The upper-case HTTP row shows that the scheme is matched by exact case. The file: and concat:
// rows are prefixes FFmpeg itself would act on, so they must be stopped before it sees them.
TEST(Probe, AddressLikeTextIsAFileUnlessHttp) {
  // Only http:// and https:// are addresses; other schemes are local paths that do not exist, and the
  // framework never gets to open them itself.
  for (const char* path : {"file:///etc/passwd", "HTTP://example.invalid/a.mp3", "concat:/etc/passwd"}) {
    auto r = probe_track(path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::string("nie mogę otworzyć ") + path + ": No such file or directory");
  }
}

TEST(Downmix, FivePointOneFoldsWithNormalisedGains) {
  const float h = 0.70710677f;
  // front left, front right, centre, LFE, back left, back right
  auto m = downmix_matrix(0x3F);
  ASSERT_EQ(m.size(), 6u);
  // The left side takes front left at 1, centre at 0.7071 and back left at 0.7071, a sum of
  // 2.4142. Scaling by 1/2.4142 = 0.41421 keeps full-scale input from exceeding 1.
  const float s = 0.41421354f;
  // One pair per source channel in mask order: its gain into the left and into the right output.
  // The LFE is dropped.
  const std::pair<float, float> expected[] = {{s, 0}, {0, s}, {h * s, h * s}, {0, 0}, {h * s, 0}, {0, h * s}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(m[i].first, expected[i].first, 1e-6) << i;
    EXPECT_NEAR(m[i].second, expected[i].second, 1e-6) << i;
  }
  // Stereo-sized sums are left alone: three front channels sum to 1.707 and shrink, a pair would not.
  auto lr = downmix_matrix(0x3);
  // Each side sums to exactly 1, so no scaling applies.
  EXPECT_EQ(lr[0], (std::pair<float, float>{1, 0}));
  EXPECT_EQ(lr[1], (std::pair<float, float>{0, 1}));

  std::vector<float> out;
  // Of the 13 floats, the first frame has 1 in front left and gives (s, 0), the second has it in
  // front right and gives (0, s). The trailing 9 is not a whole frame and yields nothing.
  fold_to_stereo(std::vector<float>{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 9}, m, out);  // two frames + a partial one
  ASSERT_EQ(out.size(), 4u);
  EXPECT_NEAR(out[0], s, 1e-6);
  EXPECT_NEAR(out[1], 0, 1e-6);
  EXPECT_NEAR(out[2], 0, 1e-6);
  EXPECT_NEAR(out[3], s, 1e-6);
}

TEST(Downmix, SixChannelFileOpensAsStereo) {
  const std::string path = fixture("surround.flac",
                                   "sox -n -r 44100 -c 6 -b 16 {out} synth 0.5 sine 300 sine 400 sine 500 "
                                   "sine 60 sine 700 sine 800 gain -12");
  auto track = open_track(path);
  ASSERT_TRUE(track.ok()) << track.error();
  // The info describes what comes out after the fold, while the matrix has an entry for each of
  // the six source channels.
  EXPECT_EQ((*track)->info().channels, 2);
  EXPECT_EQ((*track)->downmix_matrix().size(), 6u);
  ASSERT_EQ((*track)->read_packet(), OpenedTrack::Read::Packet);
  ASSERT_EQ((*track)->decode_packet(), DecodeStatus::Ok);
  EXPECT_EQ((*track)->block().size() % 2, 0u);
  EXPECT_GT((*track)->block().size(), 0u);

  auto mono = open_track(fixture("mono.wav", "sox -n -r 22050 -c 1 -b 16 {out} synth 0.2 sine 500"));
  ASSERT_TRUE(mono.ok()) << mono.error();
  EXPECT_EQ((*mono)->info().channels, 1);
  // Mono is neither folded nor widened, so there is no matrix.
  EXPECT_TRUE((*mono)->downmix_matrix().empty());
}

TEST(Probe, SeekLandsOnTheTargetFrame) {
  auto track = open_track(sine_flac());
  ASSERT_TRUE(track.ok()) << track.error();
  auto whole = open_track(sine_flac());
  ASSERT_TRUE(whole.ok());
  std::vector<float> all;
  // Decodes the file from the start as the reference for the samples after the seek.
  while ((*whole)->read_packet() == OpenedTrack::Read::Packet)
    if ((*whole)->decode_packet() == DecodeStatus::Ok)
      all.insert(all.end(), (*whole)->block().begin(), (*whole)->block().end());

  // The target lies inside a packet on purpose. With 4096 frames per FLAC packet, the one holding
  // frame 22222 starts at 20480, so 1742 frames have to be dropped.
  ASSERT_TRUE((*track)->seek(22222).ok());
  std::vector<float> got;
  while (got.size() < 2000 && (*track)->read_packet() == OpenedTrack::Read::Packet) {
    // Output that lies wholly before the target can come back as an empty block, which is skipped.
    if ((*track)->decode_packet() != DecodeStatus::Ok || (*track)->block().empty()) continue;
    if (got.empty()) {
      // Checked after decoding, on the first block with samples: it must be placed at the target
      // and not at the packet's own start.
      EXPECT_EQ((*track)->packet_position(), 22222u);
    }
    got.insert(got.end(), (*track)->block().begin(), (*track)->block().end());
  }
  ASSERT_GE(got.size(), 2000u);
  // FLAC is lossless, so the samples must match exactly. Frame 22222 begins at float 44444 of the
  // stereo reference, and 2000 floats cover 1000 frames.
  for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(got[i], all[22222 * 2 + i]) << i;
}

TEST(Timestamps, FramesFromTimeBase) {
  // The result is ts × num × rate / den, rounded to the nearest frame and held between 0 and
  // UINT64_MAX. In the first row 180000 × 44100 / 1000 = 7938000. The saturating row has a product
  // near 1.8e27, far beyond 64 bits.
  struct Case {
    int64_t ts;
    uint32_t num, den, rate;
    uint64_t frames;
  } cases[] = {
      {180000, 1, 1000, 44100, 7938000},            // three minutes in milliseconds
      {-312, 1, 48000, 48000, 0},                   // before the start counts as the start
      {1, 1, 3, 2, 1},                              // 0.667 rounds up
      {1, 1, 4, 2, 1},                              // 0.5 rounds away from zero
      {INT64_MAX, 1000, 1, 192000, UINT64_MAX},     // saturates
      {1000, 0, 0, 44100, 1000},                    // no time base: the timestamp itself
      {-5, 0, 0, 44100, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(frames_at(c.ts, c.num, c.den, c.rate), c.frames) << c.ts;
}

TEST(TrackInfoJson, KeysInOrderWithNulls) {
  TrackInfo info{"mp3", 44100, 2, std::nullopt, 180.0, 7938000};
  // Comparing the dumped text checks the order of the keys as well as their values.
  EXPECT_EQ(to_json(info).dump(),
            R"({"codec":"mp3","sample_rate":44100,"channels":2,"bits_per_sample":null,"duration_seconds":180.0,"total_frames":7938000})");
  info.bits_per_sample = 24;
  // JSON has no NaN, so an unknown duration is written as null while total_frames keeps its
  // number.
  info.duration_seconds = std::nan("");
  EXPECT_EQ(to_json(info).dump(),
            R"({"codec":"mp3","sample_rate":44100,"channels":2,"bits_per_sample":24,"duration_seconds":null,"total_frames":7938000})");
}

TEST(Extensions, TableOrder) {
  EXPECT_EQ(AUDIO_EXTENSIONS.front(), "mp3");
  // Pinning an inner index as well as both ends catches an entry added, removed or moved before
  // it.
  EXPECT_EQ(AUDIO_EXTENSIONS[12], "ogg");
  EXPECT_EQ(AUDIO_EXTENSIONS.back(), "m4v");
}

}  // namespace
}  // namespace nuvra::audio

namespace nuvra::audio {
namespace {

using namespace testing;

TEST(Probe, DamagedMp3FrameDoesNotEndDecoding) {
  auto bytes = read_bytes(sine_mp3());
  ASSERT_GT(bytes.size(), 10000u);
  // Overwrites 600 bytes in the middle with a fixed pattern, so each run damages the file in the
  // same way. The size check above keeps this a small part of the file.
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 600; ++i) bytes[i] = static_cast<uint8_t>(i * 37);
  const std::string damaged = (fixture_dir() / "damaged.mp3").string();
  std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  auto track = open_track(damaged);
  ASSERT_TRUE(track.ok()) << track.error();
  uint64_t frames = 0, last_position = 0;
  while ((*track)->read_packet() == OpenedTrack::Read::Packet) {
    last_position = (*track)->packet_position();
    // Any status other than Ok just adds nothing, and the loop goes on to the next packet.
    if ((*track)->decode_packet() == DecodeStatus::Ok) frames += (*track)->block().size() / 2;
  }
  EXPECT_GT(last_position, 40000u);  // decoding reached the end of the second
  // The source has 44100 frames, so this bound leaves room to lose about twelve MP3 frames of
  // 1152.
  EXPECT_GT(frames, 30000u);  // a few frames around the damage may be lost with it
}

}  // namespace
}  // namespace nuvra::audio

namespace nuvra::audio {
namespace {

using namespace testing;

TEST(Probe, LayoutChangeMidStreamKeepsTheTrackChannels) {
  // One second of mono MP3 followed by one of stereo, as a station switching programmes sends it.
  const std::string mono = fixture("part-mono.mp3", "sox -n -r 44100 -c 1 -b 16 -t wav - synth 1 sine 440 | "
                                                    "ffmpeg -v error -y -i - -c:a libmp3lame {out}");
  const std::string stereo = fixture("part-stereo.mp3", "ffmpeg -v error -y -i '" + sine_wav() + "' -c:a libmp3lame {out}");
  // MP3 frames carry their own headers, so two files joined end to end still read as one stream.
  const std::string joined = fixture("joined.mp3", "cat '" + mono + "' '" + stereo + "' > {out}");
  auto track = open_track(joined);
  ASSERT_TRUE(track.ok()) << track.error();
  // The channel count is settled from the mono start and must hold when the stereo half arrives.
  ASSERT_EQ((*track)->info().channels, 1);
  // With one output channel a float is a frame, so block sizes are added without dividing.
  uint64_t frames = 0;
  while ((*track)->read_packet() == OpenedTrack::Read::Packet)
    if ((*track)->decode_packet() == DecodeStatus::Ok) frames += (*track)->block().size();
  // Two seconds and the encoders' padding; counted as mono, the stereo half would make it three.
  EXPECT_NEAR(static_cast<double>(frames), 2 * 44100.0, 4000.0);
}

}  // namespace
}  // namespace nuvra::audio
