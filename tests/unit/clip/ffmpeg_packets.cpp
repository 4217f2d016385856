/*
 * Reads the compressed audio packets of one file through libavformat and gives their times in
 * samples. open_packets opens the container, probes it and picks the audio stream; next() then
 * walks the packets of that stream. The reader exists before the first step, so an early failure
 * return releases whatever was opened.
 */
#include "ffmpeg_packets.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace testing_clip {
namespace {

class Reader : public nuvra::ClipPacketReader {
 public:
  // Both calls accept a null pointer, so this also works when opening the file failed.
  ~Reader() override {
    av_packet_free(&pkt_);
    avformat_close_input(&fmt_);
  }
  std::optional<std::uint32_t> sample_rate() const override {
    int r = fmt_->streams[stream_]->codecpar->sample_rate;
    if (r <= 0) return std::nullopt;
    return static_cast<std::uint32_t>(r);
  }
  // Converts from the stream's time base to samples: at 1/14,112,000 s per tick and 44.1 kHz, a
  // duration of 368,640 becomes 1,152. Negative times become 0 because the result is unsigned. The
  // data points into pkt_, whose buffer the following call releases. False means the end of the
  // file or a read error.
  bool next(nuvra::ClipPacket& p) override {
    for (;;) {
      av_packet_unref(pkt_);
      if (av_read_frame(fmt_, pkt_) < 0) return false;
      if (pkt_->stream_index != stream_) continue;
      AVRational tb = fmt_->streams[stream_]->time_base;
      AVRational frames{1, static_cast<int>(*sample_rate())};
      int64_t ts = pkt_->pts != AV_NOPTS_VALUE ? pkt_->pts : pkt_->dts;
      p.ts = static_cast<std::uint64_t>(std::max<int64_t>(0, av_rescale_q(ts, tb, frames)));
      p.duration = static_cast<std::uint64_t>(av_rescale_q(pkt_->duration, tb, frames));
      p.data = {pkt_->data, static_cast<std::size_t>(pkt_->size)};
      return true;
    }
  }

  AVFormatContext* fmt_ = nullptr;
  AVPacket* pkt_ = av_packet_alloc();
  int stream_ = 0;
};

}  // namespace

nuvra::Result<std::unique_ptr<nuvra::ClipPacketReader>> open_packets(const std::string& path,
                                                                     const std::string& ext) {
  auto r = std::make_unique<Reader>();
  // Null for an extension libavformat does not know; the format is then detected from the content.
  const AVInputFormat* hint = av_find_input_format(ext.c_str());
  if (avformat_open_input(&r->fmt_, path.c_str(), hint, nullptr) < 0)
    return nuvra::fail("nie mogę otworzyć źródła: " + path);
  if (avformat_find_stream_info(r->fmt_, nullptr) < 0) return nuvra::fail("nieznany format źródła: " + path);
  r->stream_ = av_find_best_stream(r->fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (r->stream_ < 0) return nuvra::fail("nieznany format źródła: " + path);
  return std::unique_ptr<nuvra::ClipPacketReader>(std::move(r));
}

}  // namespace testing_clip
