#pragma once
// The file extensions the player accepts: lower case, without the dot, in the order the file picker
// and `audio_extensions` show them.
#include <array>
#include <string_view>

namespace nuvra::audio {

inline constexpr std::array<std::string_view, 26> AUDIO_EXTENSIONS = {
    "mp3", "mp2", "mp1", "mpa", "flac", "wav", "wave", "aiff", "aif", "aifc", "caf", "alac", "ogg",
    "oga", "opus", "m4a", "m4b", "m4r", "mp4", "aac", "mka", "webm", "weba", "mkv", "mov", "m4v"};

}  // namespace nuvra::audio
