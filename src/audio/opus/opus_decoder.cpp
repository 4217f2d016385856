/*
 * Turns Opus packets into interleaved floats at 48 kHz. new_opus_decoder loads FFmpeg first; open
 * then takes channels, pre-skip and gain from the header or, without one, from the container's
 * parameters, and creates one of two libopus decoders. decode runs each packet through a scratch
 * buffer, cuts what is left of the pre-skip and writes the rest with gain and channel order
 * applied.
 */
#include "audio/opus/opus_decoder.h"

#include <opus.h>
#include <opus_multistream.h>

#include <algorithm>
#include <bit>
#include <numeric>

#include "audio/decode/ffmpeg_api.h"
#include "audio/opus/opus_head.h"

namespace nuvra::audio::opus {

namespace {

constexpr int RATE = 48000;

// Once open succeeds, exactly one of single_ and multi_ is set, and decode and reset choose their
// libopus call by it.
class OpusDecoder final : public Decoder {
 public:
  ~OpusDecoder() override {
    if (single_) opus_decoder_destroy(single_);
    if (multi_) opus_multistream_decoder_destroy(multi_);
  }

  static Result<std::unique_ptr<Decoder>> open(const StreamSetup& setup);

  DecodeStatus decode(const AVPacket& packet, std::vector<float>& out, std::string& error) override {
    out.clear();
    // Both calls return frames per channel, or a negative error code. The frame limit passed here
    // must match the size open gives scratch_, channels_ * MAX_FRAMES.
    int n = single_ ? opus_decode_float(single_, packet.data, packet.size, scratch_.data(),
                                        static_cast<int>(MAX_FRAMES), 0)
                    : opus_multistream_decode_float(multi_, packet.data, packet.size, scratch_.data(),
                                                    static_cast<int>(MAX_FRAMES), 0);
    if (n < 0) {
      error = "opus: uszkodzona paczka";
      return DecodeStatus::Damaged;
    }
    const size_t k = std::min(static_cast<size_t>(n), MAX_FRAMES);
    // A packet can be shorter than the remaining pre-skip, so the cut is capped at its length;
    // such a packet yields no samples and is still Ok.
    const uint64_t skip = std::min<uint64_t>(k, frames_to_skip(packet));
    out.resize((k - skip) * channels_);
    float* dst = out.data();
    for (size_t i = skip; i < k; ++i) {
      const float* frame = &scratch_[i * channels_];
      for (size_t p = 0; p < channels_; ++p) *dst++ = frame[order_[p]] * gain_;
    }
    return DecodeStatus::Ok;
  }

  // Clears the libopus state but keeps start_ and first_seen_: after a seek, packets are still
  // measured from the start of the stream, so one from the middle loses nothing.
  void reset() override {
    if (single_) opus_decoder_ctl(single_, OPUS_RESET_STATE);
    if (multi_) opus_multistream_decoder_ctl(multi_, OPUS_RESET_STATE);
  }

  uint64_t channel_mask() const override { return mask_; }
  size_t output_channels() const override { return channels_; }

 private:
  // The pre-skip belongs to the start of the stream, in 48 kHz frames. Containers differ in how they
  // stamp that start (Ogg and MP4: −pre_skip at 1/48000; Matroska/WebM: −codec delay rounded to
  // milliseconds), so the packet's distance from the stream's first timestamp is what counts.
  uint64_t frames_to_skip(const AVPacket& packet) {
    const int64_t ts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    const bool first = !first_seen_;
    first_seen_ = true;
    // Without a timestamp the distance is unknown, so the first packet takes the whole pre-skip
    // and later ones take none.
    if (ts == AV_NOPTS_VALUE) return first ? pre_skip_ : 0;
    // INT64_MIN, which is also FFmpeg's "no timestamp" value, marks an unknown start; the first
    // stamped packet then sets it.
    if (start_ == INT64_MIN) start_ = ts;
    const int64_t from_start =
        ts <= start_ ? 0 : ff().av_rescale_q(ts - start_, AVRational{tb_num_, tb_den_}, AVRational{1, RATE});
    // With pre_skip_ 312 and packets of 120 frames the results are 312, 192 and 72: decode drops
    // two whole packets and 72 frames of the third, keeping 48. The fourth starts at 360 and loses
    // nothing.
    return from_start >= static_cast<int64_t>(pre_skip_) ? 0 : pre_skip_ - static_cast<uint64_t>(from_start);
  }

  ::OpusDecoder* single_ = nullptr;
  OpusMSDecoder* multi_ = nullptr;
  size_t channels_ = 0;
  uint64_t pre_skip_ = 0;
  float gain_ = 1.0f;
  uint64_t mask_ = 0;
  std::vector<size_t> order_;
  std::vector<float> scratch_;
  int tb_num_ = 1;
  int tb_den_ = RATE;
  int64_t start_ = INT64_MIN;
  bool first_seen_ = false;
};

Result<std::unique_ptr<Decoder>> OpusDecoder::open(const StreamSetup& setup) {
  const AVCodecParameters* params = setup.params;
  if (!params || params->codec_id != AV_CODEC_ID_OPUS) return fail("opus: to nie jest strumień Opus");
  auto dec = std::make_unique<OpusDecoder>();
  if (setup.time_base_num > 0 && setup.time_base_den > 0) {
    dec->tb_num_ = setup.time_base_num;
    dec->tb_den_ = setup.time_base_den;
  }
  dec->start_ = setup.start_pts;

  std::optional<OpusHead> head;
  if (params->extradata && params->extradata_size > 0)
    head = parse_opus_head({params->extradata, static_cast<size_t>(params->extradata_size)});

  bool multistream = false;
  if (head) {
    if (head->channels == 0) return fail("opus: strumień bez kanałów");
    if (head->family == 0) {
      if (head->channels > 2) return fail("opus: rodzina 0 dopuszcza tylko mono i stereo");
    } else if (head->family != 1 || head->channels > 8) {
      return fail("opus: nieobsługiwany układ kanałów");
    } else {
      multistream = true;
    }
    dec->channels_ = head->channels;
    dec->pre_skip_ = head->pre_skip;
    dec->gain_ = opus_gain_factor(head->output_gain);
  } else {
    const AVChannelLayout& layout = params->ch_layout;
    // With no header there is no mapping table to order more channels by, so just a native layout
    // of one or two speakers is accepted.
    const int bits = layout.order == AV_CHANNEL_ORDER_NATIVE ? std::popcount(layout.u.mask) : 0;
    if (bits < 1 || bits > 2) return fail("opus: nie znam układu kanałów strumienia");
    dec->channels_ = static_cast<size_t>(bits);
    dec->pre_skip_ = params->initial_padding > 0 ? static_cast<uint64_t>(params->initial_padding) : 0;
  }

  int err = 0;
  const int c = static_cast<int>(dec->channels_);
  if (multistream) {
    // streams holds a value here, because parse_opus_head returns a family other than 0 only with
    // its table complete.
    dec->multi_ = opus_multistream_decoder_create(RATE, c, *head->streams, head->coupled,
                                                  head->mapping.data(), &err);
    if (err != OPUS_OK || !dec->multi_) return fail("opus: dekoder odmówił układu kanałów");
    dec->mask_ = vorbis_channel_mask(head->channels);
    dec->order_ = vorbis_plane_order(head->channels);
  } else {
    dec->single_ = opus_decoder_create(RATE, c, &err);
    if (err != OPUS_OK || !dec->single_) return fail("opus: dekoder odmówił ustawień");
    dec->mask_ = c == 1 ? 0x1 : 0x3;
    dec->order_.resize(dec->channels_);
    std::iota(dec->order_.begin(), dec->order_.end(), size_t{0});
  }
  dec->scratch_.assign(dec->channels_ * MAX_FRAMES, 0.0f);
  return std::unique_ptr<Decoder>(std::move(dec));
}

}  // namespace

Result<std::unique_ptr<Decoder>> new_opus_decoder(const StreamSetup& setup) {
  if (auto loaded = load_ffmpeg(); !loaded) return loaded.take_error();  // for its time arithmetic
  return OpusDecoder::open(setup);
}

}  // namespace nuvra::audio::opus
