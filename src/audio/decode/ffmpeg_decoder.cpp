/*
 * Wraps one framework codec as a Decoder: opening builds a context from the stream's parameters,
 * and each packet is then sent in and its frames drained, converted to interleaved f32 and joined
 * into one block. The context, the reusable frame and the last seen layout live as long as the
 * decoder. Errors become a text plus a status that tells whether decoding can go on.
 */
#include "audio/decode/ffmpeg_decoder.h"

#include <algorithm>
#include <cstring>

#include "audio/decode/ffmpeg_api.h"

namespace nuvra::audio {

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ff().av_strerror(code, text, sizeof text);
  return text;
}

namespace {

// Appends one decoded frame as interleaved f32.
template <class T>
void interleave(const AVFrame& f, size_t channels, bool planar, float scale, float offset,
                std::vector<float>& out) {
  const size_t n = static_cast<size_t>(f.nb_samples);
  const size_t base = out.size();
  out.resize(base + n * channels);
  float* dst = out.data() + base;
  for (size_t c = 0; c < channels; ++c) {
    // Planar frames have one plane per channel, read with step 1. Packed frames have a single
    // plane, where channel c starts at sample c and recurs every `channels` samples.
    const T* src = planar ? reinterpret_cast<const T*>(f.extended_data[c])
                          : reinterpret_cast<const T*>(f.extended_data[0]) + c;
    const size_t step = planar ? 1 : channels;
    for (size_t i = 0; i < n; ++i)
      dst[i * channels + c] = (static_cast<float>(src[i * step]) - offset) * scale;
  }
}

bool append_frame(const AVFrame& f, std::vector<float>& out) {
  const size_t ch = static_cast<size_t>(f.ch_layout.nb_channels);
  if (ch == 0) return false;
  const auto fmt = static_cast<AVSampleFormat>(f.format);
  const bool planar = ff().av_sample_fmt_is_planar(fmt);
  switch (ff().av_get_packed_sample_fmt(fmt)) {
    // Unsigned 8-bit silence is 128, so 0 becomes -1.0, 128 becomes 0 and 255 becomes about 0.992.
    // The signed integer formats are centred on 0 and need only the scale.
    case AV_SAMPLE_FMT_U8: interleave<uint8_t>(f, ch, planar, 1.0f / 128, 128, out); return true;
    case AV_SAMPLE_FMT_S16: interleave<int16_t>(f, ch, planar, 1.0f / 32768, 0, out); return true;
    case AV_SAMPLE_FMT_S32: interleave<int32_t>(f, ch, planar, 1.0f / 2147483648.0f, 0, out); return true;
    case AV_SAMPLE_FMT_S64:
      interleave<int64_t>(f, ch, planar, 1.0f / 9223372036854775808.0f, 0, out);
      return true;
    case AV_SAMPLE_FMT_FLT: interleave<float>(f, ch, planar, 1.0f, 0, out); return true;
    case AV_SAMPLE_FMT_DBL: interleave<double>(f, ch, planar, 1.0f, 0, out); return true;
    default: return false;
  }
}

class FrameworkDecoder final : public Decoder {
 public:
  ~FrameworkDecoder() override {
    // Both calls accept a pointer to null, so a decoder abandoned halfway through open() is
    // released here too.
    ff().av_frame_free(&frame_);
    ff().avcodec_free_context(&ctx_);
  }

  static Result<std::unique_ptr<Decoder>> open(const StreamSetup& setup) {
    const AVCodec* codec = ff().avcodec_find_decoder(setup.params->codec_id);
    if (!codec) return fail("dekoder niedostępny");
    auto dec = std::make_unique<FrameworkDecoder>();
    dec->ctx_ = ff().avcodec_alloc_context3(codec);
    dec->frame_ = ff().av_frame_alloc();
    if (!dec->ctx_ || !dec->frame_) return fail("brak pamięci");
    int rc = ff().avcodec_parameters_to_context(dec->ctx_, setup.params);
    if (rc < 0) return fail(av_error_text(rc));
    if (setup.time_base_num > 0 && setup.time_base_den > 0)
      dec->ctx_->pkt_timebase = AVRational{setup.time_base_num, setup.time_base_den};
    // Decoding stays on the caller's thread, without the delay that frame threading adds between a
    // packet and its frames.
    dec->ctx_->thread_count = 1;
    rc = ff().avcodec_open2(dec->ctx_, codec, nullptr);
    if (rc < 0) return fail(av_error_text(rc));
    return std::unique_ptr<Decoder>(std::move(dec));
  }

  DecodeStatus decode(const AVPacket& packet, std::vector<float>& out, std::string& error) override {
    out.clear();
    // Gives a count even when this packet yields no frame; the first frame below replaces it. It
    // is 0 while the context knows no layout.
    channels_ = static_cast<size_t>(std::max(ctx_->ch_layout.nb_channels, 0));
    int rc = ff().avcodec_send_packet(ctx_, &packet);
    if (rc == AVERROR(EAGAIN)) rc = 0;  // frames still queued: drained below, packet dropped
    if (rc < 0) return failure(rc, error);
    for (;;) {
      rc = ff().avcodec_receive_frame(ctx_, frame_);
      // EAGAIN means the codec wants another packet, so this is the normal way out, also with an
      // empty block.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return DecodeStatus::Ok;
      if (rc < 0) return failure(rc, error);
      // One packet gives frames of one layout; should it not, only the first layout's frames are kept.
      const size_t ch = static_cast<size_t>(frame_->ch_layout.nb_channels);
      if (!out.empty() && ch != channels_) {
        ff().av_frame_unref(frame_);
        continue;
      }
      channels_ = ch;
      // Only a native layout carries a speaker mask; after a frame of another order the previous
      // mask stays.
      if (frame_->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) mask_ = frame_->ch_layout.u.mask;
      const bool ok = append_frame(*frame_, out);
      // Released before the result is checked, so the failure path holds no frame data either.
      ff().av_frame_unref(frame_);
      if (!ok) {
        error = "nieobsługiwany format próbek";
        return DecodeStatus::Failed;
      }
    }
  }

  // Drops the codec's buffered data only: the channel count and mask of the last frame survive a
  // seek.
  void reset() override { ff().avcodec_flush_buffers(ctx_); }

  // Before the first frame the answer comes from the context, since open_track may ask for the
  // mask when nothing has been decoded yet.
  uint64_t channel_mask() const override {
    if (mask_) return mask_;
    return ctx_->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? ctx_->ch_layout.u.mask : 0;
  }
  size_t output_channels() const override { return channels_; }

 private:
  // Only invalid data counts as damage to one packet; any other code, such as lack of memory, ends
  // decoding.
  static DecodeStatus failure(int rc, std::string& error) {
    error = av_error_text(rc);
    return rc == AVERROR_INVALIDDATA ? DecodeStatus::Damaged : DecodeStatus::Failed;
  }

  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  size_t channels_ = 0;
  uint64_t mask_ = 0;
};

}  // namespace

Result<std::unique_ptr<Decoder>> new_framework_decoder(const StreamSetup& setup) {
  // open() calls through the function table at once, so the load has to come first.
  if (auto loaded = load_ffmpeg(); !loaded) return loaded.take_error();
  return FrameworkDecoder::open(setup);
}

}  // namespace nuvra::audio
