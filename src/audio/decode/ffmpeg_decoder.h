#pragma once
// A decoder of the decoding framework behind our Decoder interface: packets in, interleaved f32 out.
#include <memory>
#include <string>

#include "audio/decode/codec_registry.h"

namespace nuvra::audio {

// The framework's decoder for setup.params->codec_id (which must be one of the registry's entries).
// The framework's description of one of its error codes.
std::string av_error_text(int code);

Result<std::unique_ptr<Decoder>> new_framework_decoder(const StreamSetup& setup);

}  // namespace nuvra::audio
