/*
 * Decodes UTF-8 one sequence at a time and builds validation, repair and trimming on that single
 * step. Each user of the decoder moves on by the length it returns and handles 0 its own way:
 * validation fails, repair substitutes and goes on, trimming stops there. Truncation does no
 * decoding and only looks for bytes that start a character.
 */
#include "common/utf8.h"

namespace nuvra {

// `i` must be below s.size(), as the first byte is read unchecked. After a return of 0, `cp` may
// hold a partial value and must not be used.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  // `min` is the smallest code point that needs this length. E2 82 AC starts with 0x02, then
  // becomes 0x82 and finally 0x20AC, which is above 0x800.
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
  // C0 80 has the right bit pattern but decodes to 0, below its minimum of 0x80, so it is refused
  // here.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    std::size_t n = utf8_sequence(bytes, i, cp);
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
    std::size_t n = utf8_sequence(bytes, i, cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character right after a broken lead byte survives; a
      // cut-off E2 82 gives two replacement characters.
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string truncate_chars(const std::string& text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Tested before counting, so the cut falls where character n + 1 starts and keeps the
      // continuation bytes of character n. With n = 0 the result is empty.
      if (chars == n) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    const std::size_t n = utf8_sequence(text, i, cp);
    if (n == 0 || !is_unicode_white_space(cp)) break;
    i += n;
  }
  return text.substr(i);
}

std::string_view trim_unicode_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Step back over continuation bytes to the start of the last sequence (at most 4 bytes).
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4)
      --start;
    char32_t cp;
    // The decoded length must fill the whole span: for 20 A0 the step back reaches the space, but
    // 1 is not 2, so the stray byte stays.
    if (utf8_sequence(text, start, cp) != end - start || !is_unicode_white_space(cp)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_unicode_view(std::string_view text) {
  return trim_unicode_end(trim_unicode_start(text));
}

std::string trim_unicode(std::string_view text) { return std::string(trim_unicode_view(text)); }

}  // namespace nuvra
