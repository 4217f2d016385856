// The Opus layer: header reading, gain, channel order, pre-skip and damaged packets, and the same
// first frames from Ogg, WebM and MP4.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "audio/decode/opened_track.h"
#include "audio/opus/opus_decoder.h"
#include "audio/opus/opus_head.h"
#include "fixtures.h"

namespace nuvra::audio {
namespace {

using namespace testing;

// Tests the Opus code in steps, from raw header bytes up to whole files. Hand-built headers go to
// the parser alone, then into hand-made codec parameters to see which streams a decoder accepts
// and which speaker mask it reports. Real packets, read with FFmpeg directly, then check sample
// counts, damage, reset and gain. The last test goes through open_track instead, so the container
// layer is covered too. Decoder tests depend on packet order, because the pre-skip is taken from
// the start of the stream.
std::vector<uint8_t> head_bytes(uint8_t channels, uint16_t pre_skip, int16_t gain, uint8_t family,
                                std::vector<uint8_t> tail = {}) {
  // The fixed part is 19 bytes, with multi-byte fields little-endian: a pre-skip of 312 (0x0138)
  // becomes 38 01, the rate bytes read 0x0000BB80 = 48000, and a gain of -256 becomes 00 FF.
  std::vector<uint8_t> b = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, channels,
                            static_cast<uint8_t>(pre_skip & 0xff), static_cast<uint8_t>(pre_skip >> 8),
                            0x80, 0xbb, 0, 0,
                            static_cast<uint8_t>(gain & 0xff), static_cast<uint8_t>((gain >> 8) & 0xff), family};
  // For a family other than 0 the tail holds the stream count, the coupled count and one mapping
  // byte per channel.
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// Codec parameters for Opus with the given extra data and channel mask.
struct Params {
  // Owned here and freed together with its extradata. setup() only lends the pointer, so a Params
  // must stay alive while its StreamSetup is in use.
  AVCodecParameters* p = avcodec_parameters_alloc();
  Params(const std::vector<uint8_t>& extra, uint64_t mask, int codec = AV_CODEC_ID_OPUS, int delay = 0) {
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    p->codec_id = static_cast<AVCodecID>(codec);
    p->sample_rate = 48000;
    p->initial_padding = delay;
    // A mask of 0 leaves the layout unset, which stands for a container that states no channels.
    if (mask) av_channel_layout_from_mask(&p->ch_layout, mask);
    if (!extra.empty()) {
      // FFmpeg wants zeroed padding after the extradata, and memory from its own allocator because
      // avcodec_parameters_free releases it. The padding is not counted in extradata_size.
      p->extradata = static_cast<uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      std::memcpy(p->extradata, extra.data(), extra.size());
      p->extradata_size = static_cast<int>(extra.size());
    }
  }
  ~Params() { avcodec_parameters_free(&p); }
  StreamSetup setup() const { return StreamSetup{p, 1, 48000, INT64_MIN}; }
};

TEST(OpusHead, ParsesOrTreatsAsAbsent) {
  auto h = opus::parse_opus_head(head_bytes(2, 312, -256, 0));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->channels, 2);
  EXPECT_EQ(h->pre_skip, 312);
  EXPECT_EQ(h->output_gain, -256);
  // Family 0 carries no stream table, so the optional stream count stays empty.
  EXPECT_FALSE(h->streams);

  // The tail reads as 4 streams, 2 of them coupled, then six mapping entries.
  auto full = opus::parse_opus_head(head_bytes(6, 0, 0, 1, {4, 2, 0, 4, 1, 2, 3, 5}));
  ASSERT_TRUE(full);
  EXPECT_EQ(*full->streams, 4);
  EXPECT_EQ(full->coupled, 2);
  EXPECT_EQ(full->mapping, (std::vector<uint8_t>{0, 4, 1, 2, 3, 5}));

  auto b = head_bytes(2, 0, 0, 0);
  // One byte less than the fixed part: the family byte is missing.
  EXPECT_FALSE(opus::parse_opus_head(std::span(b).first(18)));        // too short
  auto wrong = b;
  wrong[0] = 'X';
  EXPECT_FALSE(opus::parse_opus_head(wrong));                          // no magic
  // Six channels need 2 + 6 bytes of tail. Here there are 4, so the mapping stops after two
  // entries.
  EXPECT_FALSE(opus::parse_opus_head(head_bytes(6, 0, 0, 1, {4, 2, 0, 4})));  // table cut short
}

TEST(OpusHead, GainAndChannelOrder) {
  // The gain is in 1/256 dB, so -256 is -1 dB and the factor is 10^(-1/20) = 0.89125.
  EXPECT_FLOAT_EQ(opus::opus_gain_factor(-256), 0.8912509f);
  EXPECT_EQ(opus::opus_gain_factor(0), 1.0f);
  // Entry i is the Vorbis channel that feeds output plane i. With six channels Vorbis has FL FC FR
  // BL BR LFE, and the output wants FL FR FC LFE BL BR, so plane 3 (LFE) comes from channel 5.
  EXPECT_EQ(opus::vorbis_plane_order(6), (std::vector<size_t>{0, 2, 1, 5, 3, 4}));
  EXPECT_EQ(opus::vorbis_plane_order(7), (std::vector<size_t>{0, 2, 1, 6, 5, 3, 4}));
  EXPECT_EQ(opus::vorbis_plane_order(8), (std::vector<size_t>{0, 2, 1, 7, 5, 6, 3, 4}));
  EXPECT_EQ(opus::vorbis_channel_mask(1), 0x4u);
  EXPECT_EQ(opus::vorbis_channel_mask(6), 0x3Fu);
  // 0x63F is the 5.1 mask 0x3F plus the two side speakers, 0x600.
  EXPECT_EQ(opus::vorbis_channel_mask(8), 0x63Fu);
}

TEST(OpusDecoder, RefusesWhatItCannotDecode) {
  // The rows fail for different reasons: wrong codec, no channels, too many channels for family 0,
  // a family or channel count without a known speaker layout, and no header with a mask that is
  // neither mono nor stereo. In the last row the header parses, but its mapping names channel 5
  // while a single uncoupled stream has just channel 0, so the refusal comes from the decoder
  // itself.
  struct Case {
    std::vector<uint8_t> extra;
    uint64_t mask;
    int codec;
    const char* error;
  } cases[] = {
      {head_bytes(2, 0, 0, 0), 0x3, AV_CODEC_ID_VORBIS, "opus: to nie jest strumień Opus"},
      {head_bytes(0, 0, 0, 0), 0x3, AV_CODEC_ID_OPUS, "opus: strumień bez kanałów"},
      {head_bytes(0, 0, 0, 1, {1, 0}), 0x3, AV_CODEC_ID_OPUS, "opus: strumień bez kanałów"},
      {head_bytes(3, 0, 0, 0), 0x7, AV_CODEC_ID_OPUS, "opus: rodzina 0 dopuszcza tylko mono i stereo"},
      {head_bytes(2, 0, 0, 255, {2, 0, 0, 1}), 0x3, AV_CODEC_ID_OPUS, "opus: nieobsługiwany układ kanałów"},
      {head_bytes(9, 0, 0, 1, {9, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), 0, AV_CODEC_ID_OPUS,
       "opus: nieobsługiwany układ kanałów"},
      {{}, 0, AV_CODEC_ID_OPUS, "opus: nie znam układu kanałów strumienia"},
      {{}, 0x7, AV_CODEC_ID_OPUS, "opus: nie znam układu kanałów strumienia"},
      {head_bytes(2, 0, 0, 1, {1, 0, 0, 5}), 0, AV_CODEC_ID_OPUS, "opus: dekoder odmówił układu kanałów"},
  };
  for (const auto& c : cases) {
    Params p(c.extra, c.mask, c.codec);
    auto d = opus::new_opus_decoder(p.setup());
    ASSERT_FALSE(d.ok()) << c.error;
    EXPECT_EQ(d.error(), c.error);
  }
}

TEST(OpusDecoder, OutputMaskByHeaderKind) {
  struct Case {
    std::vector<uint8_t> extra;
    // What the container claims. It is 0 in the six-channel row, so the 0x3F there can come from
    // the header alone.
    uint64_t mask;
    uint64_t expected;
  } cases[] = {
      {head_bytes(1, 0, 0, 0), 0x4, 0x1},          // family 0 mono: front left
      {head_bytes(1, 0, 0, 1, {1, 0, 0}), 0x4, 0x4},  // family 1 mono: front centre
      {{}, 0x4, 0x1},                                // no header, a mono mask: front left
      {head_bytes(6, 0, 0, 1, {4, 2, 0, 4, 1, 2, 3, 5}), 0, 0x3F},
      {head_bytes(6, 0, 0, 1, {4, 2}), 0x3, 0x3},    // cut short: falls back to the mask
  };
  for (const auto& c : cases) {
    Params p(c.extra, c.mask);
    auto d = opus::new_opus_decoder(p.setup());
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ((*d)->channel_mask(), c.expected);
  }
}

// Packets of the first audio stream of a file, read with the framework directly.
struct Demuxed {
  // Stays null if opening fails, which avformat_close_input accepts.
  AVFormatContext* fmt = nullptr;
  // Negative when the file did not open or has no audio. Check it before calling setup(), which
  // uses it as an index.
  int stream = -1;
  explicit Demuxed(const std::string& path) {
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return;
    avformat_find_stream_info(fmt, nullptr);
    stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  }
  ~Demuxed() { avformat_close_input(&fmt); }
  StreamSetup setup() const {
    const AVStream* st = fmt->streams[stream];
    return {st->codecpar, st->time_base.num, st->time_base.den, INT64_MIN};
  }
  // Returns up to n audio packets, fewer at the end of the file, and the caller frees each one.
  // Reading moves the file forward, so a second call goes on from where the first stopped.
  std::vector<AVPacket*> packets(size_t n) {
    std::vector<AVPacket*> out;
    AVPacket* p = av_packet_alloc();
    while (out.size() < n && av_read_frame(fmt, p) >= 0) {
      // The clone holds its own reference, because p is unreferenced and reused for the next read.
      if (p->stream_index == stream) out.push_back(av_packet_clone(p));
      av_packet_unref(p);
    }
    av_packet_free(&p);
    return out;
  }
};

TEST(OpusDecoder, PreSkipGainDamageAndReset) {
  Demuxed ogg(opus_ogg());
  ASSERT_GE(ogg.stream, 0);
  auto packets = ogg.packets(3);
  ASSERT_EQ(packets.size(), 3u);
  auto d = opus::new_opus_decoder(ogg.setup());
  ASSERT_TRUE(d.ok()) << d.error();
  std::vector<float> out;
  std::string err;
  ASSERT_EQ((*d)->decode(*packets[0], out, err), DecodeStatus::Ok);
  EXPECT_EQ(out.size(), 648u * 2);  // 960 minus the pre-skip of 312
  std::vector<float> first = out;
  ASSERT_EQ((*d)->decode(*packets[1], out, err), DecodeStatus::Ok);
  // The pre-skip was used up by the first packet, so this one gives its full 20 ms, 960 frames at
  // 48 kHz.
  EXPECT_EQ(out.size(), 960u * 2);

  // A malformed packet (code 3 with zero frames) is refused, and the next one decodes normally.
  AVPacket* bad = av_packet_alloc();
  // The low two bits of 0x03 select code 3, where the second byte carries the frame count. Zero is
  // not a legal count.
  uint8_t bytes[2] = {0x03, 0x00};
  // The packet points at stack memory and has no buffer reference, so av_packet_free leaves the
  // bytes alone.
  bad->data = bytes;
  bad->size = 2;
  bad->pts = packets[2]->pts;
  EXPECT_EQ((*d)->decode(*bad, out, err), DecodeStatus::Damaged);
  EXPECT_EQ(err, "opus: uszkodzona paczka");
  // The vector still held the previous packet's samples, so a refused packet must clear it.
  EXPECT_TRUE(out.empty());
  av_packet_free(&bad);
  ASSERT_EQ((*d)->decode(*packets[2], out, err), DecodeStatus::Ok);
  EXPECT_EQ(out.size(), 960u * 2);

  // After a reset, the first packet drops the pre-skip again and decodes as it did at the start.
  (*d)->reset();
  ASSERT_EQ((*d)->decode(*packets[0], out, err), DecodeStatus::Ok);
  // Exact equality of floats: any decoder state that survived the reset would show here.
  EXPECT_EQ(out, first);

  // The header's output gain scales every sample: −256 is −1 dB.
  const AVCodecParameters* par = ogg.fmt->streams[ogg.stream]->codecpar;
  std::vector<uint8_t> extra(par->extradata, par->extradata + par->extradata_size);
  // Bytes 16 and 17 are the gain, after magic (8), version (1), channels (1), pre-skip (2) and
  // rate (4).
  extra[16] = 0x00;
  extra[17] = 0xff;
  Params quieter(extra, 0x3);
  StreamSetup setup = ogg.setup();
  setup.params = quieter.p;
  auto g = opus::new_opus_decoder(setup);
  ASSERT_TRUE(g.ok());
  ASSERT_EQ((*g)->decode(*packets[0], out, err), DecodeStatus::Ok);
  ASSERT_EQ(out.size(), first.size());
  // The expected value takes the gain in the file's own header to be 0, a factor of 1.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], first[i] * 0.8912509f / 1.0f) << i;
  for (auto* p : packets) av_packet_free(&p);
}

TEST(OpusDecoder, SixChannelsComeOutInSpeakerOrder) {
  // Source channels FL FR FC LFE BL BR at rising levels; after the round trip through opusenc's
  // Vorbis order the planes must come back in the same order.
  const std::string src = fixture("opus6.wav",
                                  "sox -n -r 48000 -c 6 -b 16 {out} synth 0.5 sine 80 sine 80 sine 80 sine 80 sine 80 "
                                  "sine 80 remix 1v0.05 2v0.1 3v0.2 4v0.3 5v0.4 6v0.5");
  const std::string enc = fixture("opus6.opus", "opusenc --quiet '" + src + "' {out}");
  Demuxed ogg(enc);
  ASSERT_GE(ogg.stream, 0);
  auto d = opus::new_opus_decoder(ogg.setup());
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ((*d)->channel_mask(), 0x3Fu);
  std::vector<double> energy(6, 0.0);
  std::vector<float> out;
  std::string err;
  for (AVPacket* p : ogg.packets(20)) {
    ASSERT_EQ((*d)->decode(*p, out, err), DecodeStatus::Ok);
    // Samples are interleaved and each packet yields whole frames, so i % 6 is the plane.
    for (size_t i = 0; i < out.size(); ++i) energy[i % 6] += out[i] * out[i];
    av_packet_free(&p);
  }
  // The source levels rise from plane to plane, the smallest step being 0.4 to 0.5, about 1.56
  // times the energy. Two swapped planes break the rise.
  for (size_t c = 1; c < 6; ++c) EXPECT_GT(energy[c], energy[c - 1]) << "plane " << c;
}

// Counts samples in interleaved floats, not frames. first_position is written only once a packet
// has been read.
std::vector<float> first_frames(const std::string& path, size_t samples, uint64_t* first_position) {
  auto track = open_track(path);
  EXPECT_TRUE(track.ok()) << track.error();
  std::vector<float> got;
  if (!track.ok()) return got;
  bool first = true;
  while (got.size() < samples && (*track)->read_packet() == OpenedTrack::Read::Packet) {
    if (first) *first_position = (*track)->packet_position();
    first = false;
    EXPECT_EQ((*track)->decode_packet(), DecodeStatus::Ok);
    got.insert(got.end(), (*track)->block().begin(), (*track)->block().end());
  }
  // The last block may overshoot and is trimmed. A short result stays short, so the caller's size
  // check can catch it.
  got.resize(std::min(got.size(), samples));
  return got;
}

TEST(OpusDecoder, SameFirstFramesFromEveryContainer) {
  // Starting at 1 makes the checks for 0 fail if no position was ever written.
  uint64_t at_ogg = 1, at_webm = 1, at_mp4 = 1;
  // The first packet after the pre-skip and three full ones, in stereo: 1296 + 5760 = 7056 floats.
  const size_t n = 648 * 2 + 960 * 2 * 3;
  auto ogg = first_frames(opus_ogg(), n, &at_ogg);
  auto webm = first_frames(opus_webm(), n, &at_webm);
  auto mp4 = first_frames(opus_mp4(), n, &at_mp4);
  ASSERT_EQ(ogg.size(), n);
  EXPECT_EQ(webm, ogg);
  EXPECT_EQ(mp4, ogg);
  // The first packet starts before 0 in each container and counts as position 0.
  EXPECT_EQ(at_ogg, 0u);
  EXPECT_EQ(at_webm, 0u);
  EXPECT_EQ(at_mp4, 0u);
}

}  // namespace
}  // namespace nuvra::audio
