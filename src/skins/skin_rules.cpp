/*
 * Checks each name, value and file a skin supplies, and builds the filtered token map, the image
 * URLs and the font faces from what passes. resolve_skin_images and font_face both read through
 * read_skin_asset, which takes the MIME type from the name, opens the file beneath the skin
 * folder, reads it under a byte limit and encodes it. A failed token, image or font is left out of
 * the result while the others go on, so callers get a shorter map or list, not an error. The
 * functions share no changing state; their only outside effects are file reads and log warnings.
 */
#include "skins/skin_rules.h"

#include <fcntl.h>
#include <glib.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "common/plus_decimal.h"
#include "common/regular_file.h"
#include "common/utf8.h"
#include "platform/log.h"
#include "skins/picture_size.h"

namespace nuvra::skins {
namespace {

constexpr std::string_view kLog = "nuvra_lib::skins";

// The size must match the number of names. With too large a size the spare elements would be empty
// views, and is_image_slot would then accept an empty slot name.
constexpr std::array<std::string_view, 21> kSlots = {
    "backdrop",      "backdrop-main", "screen",     "playlist",   "frame",         "thumb",
    "corner-top",    "corner-bottom", "logo",       "titlebar-left", "titlebar-right", "title-side",
    "icon-prev",     "icon-play",     "icon-pause", "icon-stop",  "icon-next",     "icon-eq",
    "icon-minimize", "icon-maximize", "icon-close"};

// Changes only A to Z, whatever the locale; bytes of longer UTF-8 sequences pass through as they
// are, so the length in bytes stays the same.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Letters come from g_unichar_isalpha and numbers from three Unicode categories, so "½" and "²"
// pass as well as "7". Combining marks are in neither group: "é" written as "e" plus a separate
// accent is refused, while the single code point passes.
bool unicode_alnum(char32_t cp) {
  if (g_unichar_isalpha(cp)) return true;
  switch (g_unichar_type(cp)) {
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER: return true;
    default: return false;
  }
}

std::string base64(const std::string& bytes) {
  // The length libsodium gives counts the closing NUL: 3 bytes need 4 characters plus 1, so len is
  // 5 and the string ends up 4 long. Empty input gives len 1 and an empty string.
  const std::size_t len = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(len, '\0');
  sodium_bin2base64(out.data(), len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(len - 1);  // the terminating NUL
  return out;
}

}  // namespace

bool token_allowed(std::string_view name, std::string_view value) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  if (value.size() > 600) return false;
  // The backslash matters to the search below: a CSS escape could spell "url(" with other
  // characters, which a plain text search would not find. An empty value passes all these checks.
  if (value.find_first_of(";{}<>\\@") != std::string_view::npos) return false;
  return ascii_lower(value).find("url(") == std::string::npos;
}

// Drops a refused pair on its own, so one bad token does not cost the skin its other tokens.
TextMap filter_skin_tokens(const TextMap& tokens) {
  TextMap out;
  for (const auto& [name, value] : tokens)
    if (token_allowed(name, value)) out.emplace(name, value);
  return out;
}

bool is_image_slot(std::string_view slot) {
  return std::find(kSlots.begin(), kSlots.end(), slot) != kSlots.end();
}

std::optional<std::string> mime_for_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  // The last dot decides: "tlo.old.PNG" gives "image/png", while ".png" has its only dot at 0 and
  // gives none. A name ending in a dot has an empty extension, which matches no row of the table.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view ext = file_name.substr(dot + 1);
  if (!valid_utf8(ext)) return std::nullopt;
  const std::string e = ascii_lower(ext);
  static const std::array<std::pair<std::string_view, std::string_view>, 9> table = {{
      {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"webp", "image/webp"},
      {"gif", "image/gif"}, {"ttf", "font/ttf"}, {"otf", "font/otf"}, {"woff", "font/woff"},
      {"woff2", "font/woff2"}}};
  for (const auto& [k, v] : table)
    if (e == k) return std::string(v);
  return std::nullopt;
}

// The checks go from cheap to costly: name and MIME type before the disk is touched, the reported
// size before the buffer is allocated, the picture size once the bytes are in memory. From a
// successful open onwards, each way out closes the descriptor.
std::optional<std::string> read_skin_asset(const std::string& folder, std::string_view name,
                                           std::string_view family) {
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
      name.find("..") != std::string_view::npos)
    return std::nullopt;
  const auto mime = mime_for_extension(name);
  // rfind with position 0 can match only at the start, so this is a prefix test: "font/woff2"
  // passes for "font/", and a PNG named as a font stops here unopened.
  if (!mime || mime->rfind(family, 0) != 0) return std::nullopt;

  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::nullopt;
  auto fd = open_regular_file_beneath(dir, std::string(name));
  ::close(dir);
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(*fd, &st) != 0) {
    ::close(*fd);
    return std::nullopt;
  }
  const std::string path = folder + "/" + std::string(name);
  if (static_cast<std::uint64_t>(st.st_size) > kAssetLimit) {
    ::close(*fd);
    log::warn(kLog, "plik skórki " + path + " jest za duży");
    return std::nullopt;
  }
  // Read at most one byte past the limit: a file that grew since the check is refused too.
  std::string bytes;
  // The buffer holds 4194305 bytes. A file of 4194304 leaves one byte free and ends with a read of
  // 0; a longer one fills the buffer, which ends the loop and makes got exceed the limit.
  bytes.resize(kAssetLimit + 1);
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(*fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      // A read interrupted by a signal is tried again from the same place, and the bytes already
      // counted in got are kept.
      if (errno == EINTR) continue;
      ::close(*fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got == bytes.size()) break;
  }
  ::close(*fd);
  if (got > kAssetLimit) {
    log::warn(kLog, "plik skórki " + path + " jest za duży");
    return std::nullopt;
  }
  // Cuts the unused tail off the buffer before the picture check and the encoding; otherwise its
  // zero bytes would become part of the data URL.
  bytes.resize(got);
  // Fonts skip this check. A small compressed file can still unpack to a very large picture, which
  // the byte limit alone would let through.
  if (mime->rfind("image/", 0) == 0) {
    // What a picture costs the web view is its pixels, not its bytes.
    const auto size = picture_size(bytes);
    if (!size) return std::nullopt;
    if (size->pixels() > kPicturePixelLimit) {
      log::warn(kLog, "plik skórki " + path + " jest za duży");
      return std::nullopt;
    }
  }
  return "data:" + *mime + ";base64," + base64(bytes);
}

bool font_family_ok(std::string_view family) {
  const std::string t = trim_unicode(family);
  // The 64 are bytes of the trimmed text, not letters: a name made of "ż", 2 bytes each, may have
  // 32 of them.
  if (t.empty() || t.size() > 64) return false;
  char32_t cp = 0;
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t n = utf8_sequence(t, i, cp);
    // A length of 0 would also leave i where it is, so returning here keeps the loop from running
    // for ever.
    if (n == 0) return false;
    if (!(unicode_alnum(cp) || cp == U' ' || cp == U'-' || cp == U'_')) return false;
    i += n;
  }
  return true;
}

bool font_weight_ok(std::string_view weight) {
  if (weight == "normal" || weight == "bold") return true;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Splits at each single space and keeps empty parts. "100 900" gives two parts; "100  900" with
  // two spaces gives three and is refused by the count below.
  for (;;) {
    const auto sp = weight.find(' ', start);
    parts.push_back(weight.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
    if (sp == std::string_view::npos) break;
    start = sp + 1;
  }
  if (parts.empty() || parts.size() > 2) return false;
  for (auto p : parts) {
    const auto v = plus_decimal(p, 65535);
    if (!v || *v < 1 || *v > 1000) return false;
  }
  return true;
}

bool font_style_ok(std::string_view style) { return style == "normal" || style == "italic"; }

// Does not check the family itself: resolve_skin_fonts runs font_family_ok first, and another
// caller has to do the same. A missing or unreadable file gives no face, but a refused weight or
// style is only left unset and the face is kept.
std::optional<FontFace> font_face(const std::string& folder, const FontFile& entry) {
  auto src = read_skin_asset(folder, entry.file, "font/");
  if (!src) return std::nullopt;
  FontFace face{trim_unicode(entry.family), std::move(*src), std::nullopt, std::nullopt};
  if (entry.weight && font_weight_ok(*entry.weight)) face.weight = entry.weight;
  if (entry.style && font_style_ok(*entry.style)) face.style = entry.style;
  return face;
}

// Both lists are joined first, so they share one limit and the plain `fonts` entries use it up
// first. With 3 of those and 7 detailed faces, all with good families, the last 2 faces are not
// tried.
std::vector<FontFace> resolve_skin_fonts(const std::string& folder, const SkinFile& skin) {
  std::vector<FontFile> candidates;
  for (const auto& [family, file] : skin.fonts) candidates.push_back({family, file, std::nullopt, std::nullopt});
  candidates.insert(candidates.end(), skin.font_faces.begin(), skin.font_faces.end());
  std::vector<FontFace> out;
  int counted = 0;
  for (const auto& c : candidates) {
    if (counted == kFontCandidates) break;
    if (!font_family_ok(c.family)) continue;
    // Counted before the file is read, so the limit bounds the files tried and encoded, not just
    // the faces returned.
    ++counted;
    if (auto face = font_face(folder, c)) out.push_back(std::move(*face));
  }
  return out;
}

// A slot whose file cannot be used is absent from the result, not present with an empty URL.
TextMap resolve_skin_images(const std::string& folder, const TextMap& images) {
  TextMap out;
  for (const auto& [slot, file] : images) {
    if (!is_image_slot(slot)) continue;
    if (auto url = read_skin_asset(folder, file, "image/")) out.emplace(slot, std::move(*url));
  }
  return out;
}

}  // namespace nuvra::skins
