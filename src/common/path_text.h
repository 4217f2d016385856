#pragma once
// File paths as text. A path on Linux is bytes, but paths travel as JSON strings (queue entries,
// the state file, the windows), which hold valid UTF-8 only. The mapping is lossless both ways:
//   - a path that is valid UTF-8 is its own text (every ordinary path, and every path already
//     stored, stays as it is);
//   - each byte of a sequence that is not valid UTF-8 becomes the private-use character
//     U+F700 + byte (U+F780 … U+F7FF);
//   - a path that really holds one of those characters has that character's own UTF-8 bytes
//     written the same way, so that reading the text back can tell them apart.
// The text is turned back into the path's bytes where a file is opened, exactly once.
#include <string>
#include <string_view>

namespace nuvra {

// The text of a path's bytes (valid UTF-8).
std::string path_to_text(std::string_view bytes);

// The bytes of a path from its text: the inverse of path_to_text. Text that path_to_text did not
// make (a typed path, an address) comes back unchanged unless it holds U+F780 … U+F7FF.
std::string text_to_path(std::string_view text);

}  // namespace nuvra
