#include "tags/files/text.h"

#include "common/path_text.h"
#include "common/utf8.h"

#include <filesystem>

namespace nuvra {
namespace {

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
    if (utf8_sequence(s, start, cp) != end - start || !is_white_space(cp)) break;
    end = start;
  }
  return s.size() - end;
}

}  // namespace

std::string_view trim_unicode_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    std::size_t n = utf8_sequence(text, i, cp);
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

std::string digits_only(std::string_view text, std::size_t n) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t count = 0; count < n && i < text.size(); ++count) {
    char32_t cp;
    std::size_t len = utf8_sequence(text, i, cp);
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
  // The name as the file system has it, its invalid bytes shown as U+FFFD.
  const std::string bytes = text_to_path(path);
  const std::string stem = std::filesystem::path(bytes).stem().string();
  return lossy_utf8(stem.empty() ? bytes : stem);
}

}  // namespace nuvra
