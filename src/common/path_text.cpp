/*
 * Maps path bytes to valid UTF-8 and back, both ways in one pass over the sequences that
 * utf8_sequence finds. The two loops must agree on the escape range, or the round trip breaks.
 */
#include "common/path_text.h"

#include "common/utf8.h"

namespace nuvra {
namespace {

constexpr char32_t kFirstEscape = 0xF780, kLastEscape = 0xF7FF, kEscapeBase = 0xF700;

void put_escape(std::string& out, unsigned char byte) {
  // Byte 0x80 gives U+F780, written EF 9E 80; byte 0xFF gives U+F7FF, written EF 9F BF.
  const char32_t cp = kEscapeBase + byte;  // three UTF-8 bytes: EF 9E/9F xx
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

std::string path_to_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    const std::size_t n = utf8_sequence(bytes, i, cp);
    if (n == 0) {
      put_escape(out, static_cast<unsigned char>(bytes[i]));
      ++i;
    } else if (cp >= kFirstEscape && cp <= kLastEscape) {
      // A real U+F780 (EF 9E 80) becomes three escapes, U+F7EF U+F79E U+F780; left as it is, it
      // would read back as the single byte 0x80.
      for (std::size_t k = 0; k < n; ++k) put_escape(out, static_cast<unsigned char>(bytes[i + k]));
      i += n;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string text_to_path(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t n = utf8_sequence(text, i, cp);
    if (n == 3 && cp >= kFirstEscape && cp <= kLastEscape) {
      out += static_cast<char>(cp - kEscapeBase);
      i += n;
    } else {
      // An invalid byte passes through alone, which also keeps the loop moving when n is 0.
      const std::size_t take = n == 0 ? 1 : n;
      out.append(text.substr(i, take));
      i += take;
    }
  }
  return out;
}

}  // namespace nuvra
