/*
 * Checks that path_to_text turns any byte string into valid UTF-8 and that text_to_path gives the
 * same bytes back. Fixed cases pin the exact escapes, and a long random run looks for combinations
 * they do not cover. Both use a separate UTF-8 check, so a mistake in the converter cannot hide
 * itself.
 */
#include <gtest/gtest.h>

#include <random>

#include "common/path_text.h"

using namespace nuvra;

namespace {
bool valid_utf8(const std::string& s) {
  // A strict check of our own, independent of the code under test.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    // The mask drops the length bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point for each length, indexed by n. It rejects overlong forms: C0 AF decodes
    // to 0x2F, below the 0x80 that two bytes need.
    const char32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}
}  // namespace

// A byte that is not part of valid UTF-8 becomes U+F700 plus its value, so E9 turns into U+F7E9
// (EF 9F A9). A name that really contains such a character has each of its three bytes escaped, or
// decoding could not tell it from an escaped byte.
TEST(PathText, ValidNamesAreTheirOwnTextAndOthersRoundTrip) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // empty: only the round trip is checked
  } cases[] = {
      {"ASCII", "/music/a b/Song.mp3", "/music/a b/Song.mp3"},
      {"Polish", "/muzyka/zażółć gęślą.flac", "/muzyka/zażółć gęślą.flac"},
      {"an address", "https://radio.invalid/live#live", "https://radio.invalid/live#live"},
      {"Latin-1 byte", "/m/caf\xE9.mp3", "/m/caf\xEF\x9F\xA9.mp3"},
      {"lone continuation", "/m/\x80", "/m/\xEF\x9E\x80"},
      {"truncated sequence", "/m/\xC5.mp3", "/m/\xEF\x9F\x85.mp3"},
      {"overlong slash", "/m/\xC0\xAF", "/m/\xEF\x9F\x80\xEF\x9E\xAF"},
      {"encoded surrogate", "/m/\xED\xA0\x80", ""},
      {"above U+10FFFF", "/m/\xF4\x90\x80\x80", ""},
      {"a real escape character", "/m/\xEF\x9E\x80.mp3", "/m/\xEF\x9F\xAF\xEF\x9E\x9E\xEF\x9E\x80.mp3"},
      {"an escape character beside a raw byte", "/m/\xEF\x9F\xBF\xFF", ""},
  };
  for (const auto& c : cases) {
    const std::string text = path_to_text(c.bytes);
    EXPECT_TRUE(valid_utf8(text)) << c.name;
    if (!c.text.empty()) EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(text_to_path(text), c.bytes) << c.name;
  }
}

TEST(PathText, EveryByteStringComesBack) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> len(0, 24), byte(0, 255), pick(0, 3);
  const std::string pieces[] = {"\xEF\x9E\x80", "\xEF\x9F\xBF", "ż", "/"};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (int i = len(rng); i > 0; --i) {
      // One step in eight adds a whole piece, since random bytes alone would rarely form an escape
      // character.
      if (byte(rng) < 32) bytes += pieces[pick(rng)];
      else bytes += static_cast<char>(byte(rng));
    }
    const std::string text = path_to_text(bytes);
    ASSERT_TRUE(valid_utf8(text)) << round;
    ASSERT_EQ(text_to_path(text), bytes) << round;
  }
}
