#pragma once
// The one set of rules that turns what a skin description names into what reaches a window:
// token names and values, the image slots, the font faces, and the skin's asset files as data
// URLs. Every road that resolves a skin uses these.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skins/skin_file.h"

namespace nuvra::skins {

inline constexpr std::size_t kAssetLimit = 4u << 20;  // bytes; exactly 4 MiB still passes
inline constexpr int kFontCandidates = 8;

struct FontFace {
  std::string family;
  std::string src;
  std::optional<std::string> weight;
  std::optional<std::string> style;
};

// A token pair may reach a window: the name is 1-40 of a-z, 0-9 and "-"; the value is at most
// 600 bytes, holds none of ; { } < > \ @ and no "url(" in any letter case.
bool token_allowed(std::string_view name, std::string_view value);
TextMap filter_skin_tokens(const TextMap& tokens);

bool is_image_slot(std::string_view slot);

// The MIME type of the name's extension (png, jpg, jpeg, webp, gif, ttf, otf, woff, woff2, any
// letter case); none for other extensions, no dot, or a name whose only dot is its first byte.
std::optional<std::string> mime_for_extension(std::string_view file_name);

// The file `name` of the skin folder as "data:<mime>;base64,<bytes>" when the name is a plain
// file name (no "/", "\" or ".."), its MIME type begins with `family` ("image/" or "font/"), and
// the file, opened without leaving the folder by a link, is at most 4 MiB, and a picture's header
// gives a size of at most kPicturePixelLimit pixels (a larger file or picture is logged as
// "plik skórki {} jest za duży"; a picture whose size cannot be read is dropped without a word).
// None otherwise.
std::optional<std::string> read_skin_asset(const std::string& folder, std::string_view name,
                                           std::string_view family);

// After trimming Unicode white space: 1-64 bytes of letters, digits, spaces, "-" and "_".
bool font_family_ok(std::string_view family);
bool font_weight_ok(std::string_view weight);  // "normal", "bold", or one or two numbers 1-1000
bool font_style_ok(std::string_view style);    // "normal" or "italic"

std::optional<FontFace> font_face(const std::string& folder, const FontFile& entry);

// `fonts` entries in key order, then `font-faces` in order; families that fail do not count, at
// most 8 counted candidates are tried (a missing file still counts).
std::vector<FontFace> resolve_skin_fonts(const std::string& folder, const SkinFile& skin);
TextMap resolve_skin_images(const std::string& folder, const TextMap& images);

}  // namespace nuvra::skins
