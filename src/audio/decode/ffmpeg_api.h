#pragma once
// The decoding framework's functions, loaded on the first track opened rather than at start-up:
// the framework and the codec libraries it pulls in are about a third of the program's libraries,
// and loading them would delay the first window of every session, most of which start silent.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

#include "common/result.h"

namespace nuvra::audio {

// Each function with the library that exports it.
#define NUVRA_FFMPEG_FUNCTIONS(X)                                                                    \
  X(util, av_strerror) X(util, av_malloc) X(util, av_free) X(util, av_freep) X(util, av_dict_set)    \
  X(util, av_dict_get) X(util, av_dict_free) X(util, av_channel_layout_default)                      \
  X(util, av_channel_layout_uninit) X(util, av_frame_alloc) X(util, av_frame_free)                   \
  X(util, av_frame_unref) X(util, av_sample_fmt_is_planar) X(util, av_get_packed_sample_fmt)         \
  X(util, av_rescale_q) X(util, av_log_set_level)                                                    \
  X(codec, avcodec_find_decoder) X(codec, avcodec_get_name) X(codec, avcodec_send_packet)            \
  X(codec, avcodec_receive_frame) X(codec, avcodec_parameters_to_context) X(codec, avcodec_open2)    \
  X(codec, avcodec_free_context) X(codec, avcodec_flush_buffers) X(codec, avcodec_alloc_context3)    \
  X(codec, av_packet_alloc) X(codec, av_packet_free) X(codec, av_packet_unref)                       \
  X(codec, av_get_exact_bits_per_sample)                                                             \
  X(format, avio_context_free) X(format, avio_alloc_context) X(format, avformat_seek_file)          \
  X(format, avformat_open_input) X(format, avformat_find_stream_info) X(format, avformat_close_input) \
  X(format, avformat_alloc_context) X(format, av_seek_frame) X(format, av_read_frame)

struct FfmpegApi {
#define NUVRA_FFMPEG_MEMBER(lib, name) decltype(&::name) name = nullptr;
  NUVRA_FFMPEG_FUNCTIONS(NUVRA_FFMPEG_MEMBER)
#undef NUVRA_FFMPEG_MEMBER
};

// Loads the framework once; later calls give the first call's answer. Everything that opens a
// track calls this first.
Result<void> load_ffmpeg();

// The loaded functions. Only code reached through a track that load_ffmpeg() let open calls this.
const FfmpegApi& ff();

}  // namespace nuvra::audio
