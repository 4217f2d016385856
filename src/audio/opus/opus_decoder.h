#pragma once
// Our Opus decoder over libopus: reads OpusHead, decodes at 48 kHz to f32, applies the output gain,
// drops the pre-skip and lays channels out in ascending speaker-bit order. The pre-skip is counted in
// 48 kHz frames from the stream's first timestamp, whatever unit the container's time base has, so a
// stream yields the same first frames from Ogg, Matroska/WebM and MP4.
#include <memory>

#include "audio/decode/codec_registry.h"

namespace nuvra::audio::opus {

inline constexpr size_t MAX_FRAMES = 5760;  // 120 ms at 48 kHz, the longest Opus packet

// The Opus entry's factory; errors are the "opus: …" texts.
Result<std::unique_ptr<Decoder>> new_opus_decoder(const StreamSetup& setup);

}  // namespace nuvra::audio::opus
