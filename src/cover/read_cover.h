#pragma once
// The cover of a local audio file as "data:<mime>;base64,<bytes>", or nothing. Pictures inside the
// file's tags are not used; only image files in the same folder count. Never fails.
#include <optional>
#include <string>

namespace nuvra {

std::optional<std::string> read_cover(const std::string& audio_path);

}  // namespace nuvra
