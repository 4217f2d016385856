#pragma once
// The skin description "skin.json": the one reader every road that reads a skin goes through
// (a folder in the skins folder, the built-in skin, and later the installers).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace nuvra::skins {

using TextMap = std::map<std::string, std::string>;  // sorted by key bytes

// The translucent-window block. It must be well formed, but this platform draws no glass, so the
// loader drops it right after reading.
struct GlassFile {
  std::optional<std::string> effect;
  std::optional<std::string> tint;
  bool dark = true;
  TextMap tokens;
  TextMap images;
};

struct FontFile {
  std::string family;
  std::string file;
  std::optional<std::string> weight;
  std::optional<std::string> style;
};

struct SkinFile {
  std::string name;
  std::string author;
  TextMap tokens;
  TextMap images;
  std::optional<GlassFile> glass;
  TextMap fonts;
  std::vector<FontFile> font_faces;
};

// Reads the text strictly: one JSON object, no byte-order mark, nothing after it; a record key
// given twice (top level, `glass`, a face) is refused while a repeated key inside the string maps
// keeps its last value; wrong types and nulls where no null belongs are refused; unknown keys are
// ignored. The error names the problem (English, for the log).
Result<SkinFile> read_skin_file(std::string_view text);

// The same, logging a refusal as "nie rozumiem pliku skórki: {}"; none then.
std::optional<SkinFile> parse_skin_json(std::string_view text);

}  // namespace nuvra::skins
