#include "tags/files/text.h"

#include <filesystem>

namespace nuvra {
namespace {

// Decodes one code point at `i`; returns its length, 0 for an invalid sequence.
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
  else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
  else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Byte length of the white space that ends the text (valid UTF-8 assumed up to there).
std::size_t trailing_space(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4)
      --start;
    char32_t cp;
    if (decode_one(s, start, cp) != end - start || !is_white_space(cp)) break;
    end = start;
  }
  return s.size() - end;
}

}  // namespace

std::string_view trim_unicode_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    std::size_t n = decode_one(text, i, cp);
    if (n == 0 || !is_white_space(cp)) break;
    i += n;
  }
  return text.substr(i);
}

std::string trim_unicode(std::string_view text) {
  std::string_view s = trim_unicode_start(text);
  s.remove_suffix(trailing_space(s));
  return std::string(s);
}

bool valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    std::size_t n = decode_one(bytes, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    std::size_t n = decode_one(bytes, i, cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string digits_only(std::string_view text, std::size_t n) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t count = 0; count < n && i < text.size(); ++count) {
    char32_t cp;
    std::size_t len = decode_one(text, i, cp);
    if (len == 0) len = 1, cp = 0xFFFD;
    if (cp >= '0' && cp <= '9') out += static_cast<char>(cp);
    i += len;
  }
  return out;
}

std::optional<std::string> year_from_text(std::string_view text) {
  std::string_view s = trim_unicode_start(text);
  if (s.size() < 4) return std::nullopt;
  unsigned value = 0;
  for (int k = 0; k < 4; ++k) {
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(s[k] - '0');
  }
  return std::to_string(value);
}

std::optional<std::string> track_from_text(std::string_view text) {
  auto value = plus_decimal(text, 0xFFFFFFFFull);
  if (!value) return std::nullopt;
  return std::to_string(*value);
}

std::string tag_caption(const Tags& tags, const std::string& path) {
  const std::string title = trim_unicode(tags.title);
  const std::string artist = trim_unicode(tags.artist);
  if (!title.empty() && !artist.empty()) return artist + " \xE2\x80\x94 " + title;
  if (!title.empty()) return title;
  const std::string stem = std::filesystem::path(path).stem().string();
  return lossy_utf8(stem.empty() ? path : stem);
}

}  // namespace nuvra
