/*
 * Reads numbers out of loosely written tag text and builds the caption shown for a file,
 * preferring its tags to its name.
 */
#include "tags/files/text.h"

#include "common/path_text.h"
#include "common/utf8.h"

#include <filesystem>

namespace nuvra {

std::string digits_only(std::string_view text, std::size_t n) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t count = 0; count < n && i < text.size(); ++count) {
    char32_t cp;
    std::size_t len = utf8_sequence(text, i, cp);
    // An invalid byte counts as one character and is no digit; the length of 1 keeps the loop
    // moving.
    if (len == 0) len = 1, cp = 0xFFFD;
    if (cp >= '0' && cp <= '9') out += static_cast<char>(cp);
    i += len;
  }
  return out;
}

std::optional<std::string> year_from_text(std::string_view text) {
  std::string_view s = trim_unicode_start(text);
  // The size check makes the four index reads below valid. Later text is ignored: "2004-05-01"
  // gives "2004".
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
  // An artist without a title is not used: the caption then comes from the file name, "song.mp3"
  // giving "song".
  if (!title.empty() && !artist.empty()) return artist + " \xE2\x80\x94 " + title;
  if (!title.empty()) return title;
  // The name as the file system has it, its invalid bytes shown as U+FFFD.
  const std::string bytes = text_to_path(path);
  const std::string stem = std::filesystem::path(bytes).stem().string();
  return lossy_utf8(stem.empty() ? bytes : stem);
}

}  // namespace nuvra
