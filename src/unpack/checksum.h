#pragma once
// The checksum that install links and catalogues give for a package.
#include <optional>
#include <string>
#include <string_view>

namespace nuvra::unpack {

// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// `text` with ASCII letters lower-cased when it is then exactly 64 hexadecimal digits; none
// otherwise (no white space is trimmed).
std::optional<std::string> normal_sha256(std::string_view text);

}  // namespace nuvra::unpack
