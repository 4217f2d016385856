#include "audio/decode/opened_track.h"

#include <bit>
#include <cctype>
#include <mutex>
#include <cmath>
#include <cstring>

#include "audio/decode/downmix.h"
#include "audio/decode/ffmpeg_api.h"
#include "audio/decode/ffmpeg_decoder.h"
#include "audio/decode/file_source.h"
#include "audio/decode/timestamps.h"
#include "audio/opus/opus_head.h"
#include "common/saturate.h"

namespace nuvra::audio {

namespace {

constexpr int IO_BUFFER = 64 * 1024;
// Containers the player reads. Playlists, HLS and other formats that open further URLs are not here.
constexpr const char* FORMAT_WHITELIST = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg,wav,aiff,caf,mp3,flac,aac";

bool is_address(std::string_view path) { return path.starts_with("http://") || path.starts_with("https://"); }

// The framework may only probe by the hint's letters: a name made of anything else is dropped.
std::optional<std::string> safe_hint(std::optional<std::string> hint) {
  if (!hint || hint->empty()) return std::nullopt;
  for (unsigned char c : *hint)
    if (!std::isalnum(c)) return std::nullopt;
  return hint;
}

std::optional<std::string> file_hint(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

int refuse_nested(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);  // a container never opens another resource
}

// An Opus stream's header says all our decoder needs. The framework cannot complete its own picture
// of it (its Opus decoder is not allowed), and would read seconds of the stream trying, which for a
// live stream means waiting seconds of real time before the first sound.
bool needs_stream_info(const AVFormatContext* fmt) {
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* p = fmt->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->codec_id == AV_CODEC_ID_OPUS && p->sample_rate > 0 &&
        p->ch_layout.nb_channels > 0)
      return false;
  }
  return true;
}

}  // namespace

struct OpenedTrack::Impl {
  std::unique_ptr<MediaSource> source;
  std::shared_ptr<std::atomic<bool>> abort;
  std::string io_error;
  AVIOContext* avio = nullptr;
  AVFormatContext* fmt = nullptr;
  AVPacket* packet = nullptr;
  std::unique_ptr<Decoder> decoder;
  int stream = -1;
  uint64_t next_position = 0;
  // Timestamp (in the stream's time base) of the track's first audible frame, and the same in
  // frames: an MP3's encoder delay, which the decoder drops at the start. Packet positions are the
  // container's; a seek target is an audible frame, so it is moved by this much on the way in and
  // out, and lands where playing from the start would be at that frame.
  int64_t first_ts = 0;
  uint64_t delay = 0;

  ~Impl() {
    decoder.reset();
    ff().av_packet_free(&packet);
    ff().avformat_close_input(&fmt);
    if (avio) {
      ff().av_freep(&avio->buffer);
      ff().avio_context_free(&avio);
    }
  }

  static int read(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<Impl*>(opaque);
    auto r = self->source->read(buf, static_cast<size_t>(size));
    if (!r) {
      self->io_error = r.error();
      return AVERROR(EIO);
    }
    return *r == 0 ? AVERROR_EOF : static_cast<int>(*r);
  }

  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    if (whence & AVSEEK_SIZE) {
      const auto len = self->source->byte_length();
      return len ? static_cast<int64_t>(*len) : AVERROR(ENOSYS);
    }
    whence &= ~AVSEEK_FORCE;
    const SeekFrom from = whence == SEEK_CUR ? SeekFrom::Current : whence == SEEK_END ? SeekFrom::End : SeekFrom::Start;
    auto r = self->source->seek(offset, from);
    if (!r) {
      self->io_error = r.error();
      return AVERROR(EIO);
    }
    return static_cast<int64_t>(*r);
  }

  std::string error_text(int rc) const { return io_error.empty() ? av_error_text(rc) : io_error; }
};

OpenedTrack::~OpenedTrack() = default;

Result<std::unique_ptr<OpenedTrack>> open_track(std::string_view path, const OpenOptions& options) {
  if (auto loaded = load_ffmpeg(); !loaded) return loaded.take_error();
  auto track = std::unique_ptr<OpenedTrack>(new OpenedTrack());
  track->impl_ = std::make_unique<OpenedTrack::Impl>();
  auto& impl = *track->impl_;
  impl.abort = options.http.abort ? options.http.abort : std::make_shared<std::atomic<bool>>(false);

  const std::string display(path);
  std::optional<std::string> hint;
  if (is_address(path)) {
    HttpOptions http = options.http;
    http.abort = impl.abort;
    auto src = HttpSource::open(path, http);
    if (!src) return src.take_error();
    hint = (*src)->hint();
    impl.source = std::move(*src);
  } else {
    auto src = FileSource::open(display);
    if (!src) return src.take_error();
    hint = file_hint(path);
    impl.source = std::move(*src);
  }
  hint = safe_hint(std::move(hint));

  // open_source: the framework reads only through our I/O context.
  auto* buffer = static_cast<uint8_t*>(ff().av_malloc(IO_BUFFER));
  impl.avio = buffer ? ff().avio_alloc_context(buffer, IO_BUFFER, 0, &impl, &OpenedTrack::Impl::read, nullptr,
                                                &OpenedTrack::Impl::seek)
                     : nullptr;
  if (!impl.avio) {
    ff().av_free(buffer);
    return fail("nieznany format " + display + ": brak pamięci");
  }
  impl.avio->seekable = impl.source->is_seekable() ? AVIO_SEEKABLE_NORMAL : 0;
  impl.fmt = ff().avformat_alloc_context();
  if (!impl.fmt) return fail("nieznany format " + display + ": brak pamięci");
  impl.fmt->pb = impl.avio;
  impl.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  impl.fmt->io_open = refuse_nested;
  AVDictionary* opts = nullptr;
  ff().av_dict_set(&opts, "format_whitelist", FORMAT_WHITELIST, 0);
  ff().av_dict_set(&opts, "codec_whitelist", codec_registry().framework_whitelist().c_str(), 0);
  const std::string probe_name = hint ? "stream." + *hint : std::string();
  int rc = ff().avformat_open_input(&impl.fmt, probe_name.c_str(), nullptr, &opts);
  ff().av_dict_free(&opts);
  if (rc < 0) return fail("nieznany format " + display + ": " + impl.error_text(rc));
  impl.io_error.clear();
  // Fills in what the headers leave open (an MP3's rate, for one); a failure here is not fatal.
  // A stream that cannot be sought may be a station sending in real time: half a second of it is
  // enough to learn its parameters, where the framework's default would wait five.
  if (!impl.source->is_seekable()) impl.fmt->max_analyze_duration = AV_TIME_BASE / 2;
  if (needs_stream_info(impl.fmt)) ff().avformat_find_stream_info(impl.fmt, nullptr);
  if (auto r = impl.source->opened(); !r) return fail("nieznany format " + display + ": " + r.error());

  // The track: the first audio stream with a known codec and a rate, else the first audio stream.
  AVStream* chosen = nullptr;
  AVStream* first_audio = nullptr;
  for (unsigned i = 0; i < impl.fmt->nb_streams; ++i) {
    AVStream* st = impl.fmt->streams[i];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (!first_audio) first_audio = st;
    if (st->codecpar->codec_id != AV_CODEC_ID_NONE && st->codecpar->sample_rate > 0) {
      chosen = st;
      break;
    }
  }
  if (!chosen) chosen = first_audio;
  if (!chosen) return fail("plik nie zawiera ścieżki dźwiękowej");
  const AVCodecParameters* par = chosen->codecpar;
  if (par->sample_rate <= 0) return fail("plik nie podaje częstotliwości próbkowania");
  for (unsigned i = 0; i < impl.fmt->nb_streams; ++i)
    if (impl.fmt->streams[i] != chosen) impl.fmt->streams[i]->discard = AVDISCARD_ALL;
  impl.stream = chosen->index;
  track->track_id_ = static_cast<uint32_t>(chosen->index);
  if (chosen->time_base.num > 0 && chosen->time_base.den > 0)
    track->time_base_ = TimeBase{static_cast<uint32_t>(chosen->time_base.num),
                                 static_cast<uint32_t>(chosen->time_base.den)};

  TrackInfo& info = track->info_;
  info.sample_rate = static_cast<uint32_t>(par->sample_rate);

  // Length: the stream's own, else the container's. A length the framework only guessed from the
  // bit rate and the byte count (ADTS, an MP3 without a frame count) is no statement: such a
  // track has no length rather than a wrong one. A header's count of frames of a fixed size (the
  // PCM of a CAF file) is exact even where the framework still reports its guess.
  uint64_t total = 0;
  if (impl.fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
    if (chosen->nb_frames > 0 && ff().av_get_exact_bits_per_sample(par->codec_id) > 0)
      total = static_cast<uint64_t>(chosen->nb_frames);
  } else if (chosen->duration != AV_NOPTS_VALUE && chosen->duration > 0) {
    total = frames_at(chosen->duration, track->time_base_ ? track->time_base_->num : 0,
                      track->time_base_ ? track->time_base_->den : 0, info.sample_rate);
    // Ogg counts the Opus pre-skip into its last granule; the audio is that much shorter.
    if (par->codec_id == AV_CODEC_ID_OPUS && std::strcmp(impl.fmt->iformat->name, "ogg") == 0 && par->extradata) {
      if (auto head = opus::parse_opus_head({par->extradata, static_cast<size_t>(par->extradata_size)}))
        total = total > head->pre_skip ? total - head->pre_skip : 0;
    }
  } else if (impl.fmt->duration != AV_NOPTS_VALUE && impl.fmt->duration > 0) {
    total = frames_at(impl.fmt->duration, 1, AV_TIME_BASE, info.sample_rate);
  }
  info.total_frames = total;
  info.duration_seconds = total ? static_cast<double>(total) / info.sample_rate : kUnknownLength;

  if (par->bits_per_raw_sample > 0)
    info.bits_per_sample = static_cast<uint32_t>(par->bits_per_raw_sample);
  else if (ff().av_get_exact_bits_per_sample(par->codec_id) > 0 && par->bits_per_coded_sample > 0 &&
           std::strncmp(ff().avcodec_get_name(par->codec_id), "pcm_", 4) == 0)
    info.bits_per_sample = static_cast<uint32_t>(par->bits_per_coded_sample);

  if (par->codec_id != AV_CODEC_ID_OPUS && chosen->start_time != AV_NOPTS_VALUE && chosen->start_time > 0)
    impl.first_ts = chosen->start_time;
  impl.delay = frames_at(impl.first_ts, track->time_base_ ? track->time_base_->num : 0,
                         track->time_base_ ? track->time_base_->den : 0, info.sample_rate);

  // The stream's first timestamp, when the container states it: Opus drops its pre-skip from
  // there, also when the first packet it sees comes after a seek.
  const int64_t start_pts = chosen->start_time != AV_NOPTS_VALUE ? chosen->start_time : INT64_MIN;
  StreamSetup setup{par, chosen->time_base.num, chosen->time_base.den, start_pts};
  auto decoder = codec_registry().make(setup);
  if (!decoder) return fail("brak dekodera dla tego strumienia: " + decoder.error());
  impl.decoder = std::move(*decoder);

  uint64_t mask = 0;
  if (par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
    mask = par->ch_layout.u.mask;
  } else if (par->ch_layout.nb_channels > 0) {
    AVChannelLayout def{};
    ff().av_channel_layout_default(&def, par->ch_layout.nb_channels);
    if (def.order == AV_CHANNEL_ORDER_NATIVE) mask = def.u.mask;
    ff().av_channel_layout_uninit(&def);
  }
  if (mask == 0) mask = impl.decoder->channel_mask();
  if (mask == 0) return fail("plik nie podaje układu kanałów");
  if (std::popcount(mask) >= 3) {
    track->matrix_ = downmix_matrix(mask);
    info.channels = 2;
  } else {
    info.channels = static_cast<uint16_t>(std::popcount(mask));
  }
  const auto* entry = codec_registry().find(par->codec_id);
  info.codec = entry ? std::string(entry->short_name) : "nieznany";

  impl.packet = ff().av_packet_alloc();
  if (!impl.packet) return fail("brak pamięci");
  return track;
}

Result<TrackInfo> probe_track(std::string_view path, const OpenOptions& options) {
  auto track = open_track(path, options);
  if (!track) return track.take_error();
  return (*track)->info();
}

OpenedTrack::Read OpenedTrack::read_packet() {
  Impl& impl = *impl_;
  for (;;) {
    ff().av_packet_unref(impl.packet);
    const int rc = ff().av_read_frame(impl.fmt, impl.packet);
    if (rc < 0) {
      last_error_ = impl.error_text(rc);
      return Read::End;
    }
    if (impl.packet->stream_index != impl.stream) continue;
    const uint32_t num = time_base_ ? time_base_->num : 0, den = time_base_ ? time_base_->den : 0;
    packet_duration_ =
        impl.packet->duration > 0 ? frames_at(impl.packet->duration, num, den, info_.sample_rate) : 0;
    const int64_t ts = impl.packet->pts != AV_NOPTS_VALUE ? impl.packet->pts : impl.packet->dts;
    if (ts == AV_NOPTS_VALUE) {
      packet_position_ = impl.next_position;
    } else {
      packet_position_ = frames_at(ts, num, den, info_.sample_rate);
    }
    return Read::Packet;
  }
}

std::span<const uint8_t> OpenedTrack::packet_data() const {
  const AVPacket* p = impl_->packet;
  if (!p->data || p->size <= 0) return {};
  return {p->data, static_cast<size_t>(p->size)};
}

std::vector<std::pair<std::string, std::string>> OpenedTrack::metadata() const {
  std::vector<std::pair<std::string, std::string>> pairs;
  auto take = [&](const AVDictionary* dict) {
    const AVDictionaryEntry* e = nullptr;
    while ((e = ff().av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX))) pairs.emplace_back(e->key, e->value);
  };
  take(impl_->fmt->metadata);
  take(impl_->fmt->streams[impl_->stream]->metadata);
  return pairs;
}

DecodeStatus OpenedTrack::decode_packet() {
  Impl& impl = *impl_;
  block_ = {};
  const DecodeStatus status = impl.decoder->decode(*impl.packet, decoded_, last_error_);
  if (status != DecodeStatus::Ok) return status;
  const size_t expected = matrix_.empty() ? info_.channels : matrix_.size();
  const size_t got = impl.decoder->output_channels();
  std::span<const float> block =
      got == 0 || got == expected ? downmix(decoded_) : fit_layout(decoded_, got);
  const size_t ch = info_.channels ? info_.channels : 1;
  if (trim_before_) {
    // After a seek the reader lands at or before the target: frames before it are not played.
    const uint64_t target = *trim_before_;
    const uint64_t frames = block.size() / ch;
    const uint64_t at = packet_position_ > impl.delay ? packet_position_ - impl.delay : 0;
    if (at + frames <= target) {
      impl.next_position = packet_position_ + frames;
      return DecodeStatus::Ok;  // empty block
    }
    if (at < target) {
      block = block.subspan(static_cast<size_t>(target - at) * ch);
      packet_position_ += target - at;
    }
    trim_before_.reset();
  }
  block_ = block;
  impl.next_position = packet_position_ + block.size() / ch;
  return DecodeStatus::Ok;
}

// A stream that changes its layout on the way (a station switching from mono to stereo, say) still
// yields blocks of info().channels: otherwise its frames would be miscounted and play at the wrong
// speed.
std::span<const float> OpenedTrack::fit_layout(std::span<const float> decoded, size_t channels) {
  std::span<const float> stereo = decoded;
  size_t width = channels;
  if (channels >= 3) {
    uint64_t mask = impl_->decoder->channel_mask();
    if (static_cast<size_t>(std::popcount(mask)) != channels) {
      AVChannelLayout def{};
      ff().av_channel_layout_default(&def, static_cast<int>(channels));
      mask = def.order == AV_CHANNEL_ORDER_NATIVE ? def.u.mask : 0;
      ff().av_channel_layout_uninit(&def);
    }
    fold_to_stereo(decoded, audio::downmix_matrix(mask), folded_);
    stereo = folded_;
    width = 2;
  }
  const size_t frames = stereo.size() / width;
  refit_.resize(frames * info_.channels);
  for (size_t f = 0; f < frames; ++f) {
    const float* s = &stereo[f * width];
    if (info_.channels == 1)
      refit_[f] = width == 1 ? s[0] : (s[0] + s[1]) * 0.5f;
    else
      for (size_t c = 0; c < 2; ++c) refit_[f * 2 + c] = s[width == 1 ? 0 : c];
  }
  return refit_;
}

std::span<const float> OpenedTrack::downmix(std::span<const float> samples) {
  if (matrix_.empty()) return samples;
  fold_to_stereo(samples, matrix_, folded_);
  return folded_;
}

bool OpenedTrack::seekable() const { return impl_->source->is_seekable(); }

Result<void> OpenedTrack::seek(uint64_t frame) {
  Impl& impl = *impl_;
  // The framework would "seek" a stream it cannot reposition by reading forward through it (seconds
  // of a live station) or by dropping what it holds; either loses the place the listener is at.
  if (!impl.source->is_seekable()) return fail("strumienia nie da się przewijać");
  AVStream* st = impl.fmt->streams[impl.stream];
  const long double seconds = static_cast<long double>(frame) / info_.sample_rate;
  const int64_t ts =
      saturate_cast<int64_t>(std::round(seconds * st->time_base.den / st->time_base.num)) + impl.first_ts;
  impl.io_error.clear();
  int rc = ff().avformat_seek_file(impl.fmt, impl.stream, INT64_MIN, ts, ts, 0);
  if (rc < 0) rc = ff().av_seek_frame(impl.fmt, impl.stream, ts, AVSEEK_FLAG_BACKWARD);
  impl.decoder->reset();
  if (rc < 0) return fail(impl.error_text(rc));
  trim_before_ = frame;
  impl.next_position = frame + impl.delay;
  return {};
}

void OpenedTrack::reset_decoder() { impl_->decoder->reset(); }

void OpenedTrack::abort() { impl_->abort->store(true); }

}  // namespace nuvra::audio
