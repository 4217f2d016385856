#pragma once
// The strict JSON reader for the program's own files and records. Unlike nlohmann's default
// parser it refuses a byte-order mark, text after the value, and a key given twice in any object
// at any depth; numbers keep their kind (an integer written as 1.0 or 1e2 stays a float), so the
// record readers can refuse a float where an integer belongs. Strings must be valid UTF-8; a NUL
// byte anywhere is refused. Reading takes time linear in the length of the text.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace nuvra {

// Objects and arrays nested deeper than this are refused rather than read.
inline constexpr int kStrictJsonMaxDepth = 128;
// Longer texts are refused before parsing (256 MiB, far above any file the program writes).
inline constexpr std::size_t kStrictJsonMaxBytes = std::size_t{256} << 20;

// Where a text comes from. The program's own files are read as they were written; a text from
// outside (a service's reply, a package's description) may hold valid JSON that nlohmann refuses,
// which is read as outside_json.h says.
enum class JsonFrom { Program, Outside };

// The error text is in English, as the reader's own wording ("duplicate key `x` …"), so that the
// caller can put it after its Polish sentence.
Result<Json> parse_strict_json(std::string_view text, JsonFrom from = JsonFrom::Program);

}  // namespace nuvra
