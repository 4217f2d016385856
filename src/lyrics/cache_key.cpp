/*
 * Builds a cache name by folding the tags, joining them with the duration text and hashing the
 * result.
 */
#include "lyrics/cache_key.h"

#include <glib.h>
#include <sodium.h>

#include <cmath>
#include <cstdio>

#include "tags/files/text.h"

namespace nuvra::lyrics {

namespace {

std::string folded(const std::string& text) {
  // Made valid UTF-8 first, because g_utf8_strdown expects that.
  const std::string trimmed = lossy_utf8(trim_unicode(text));
  gchar* lower = g_utf8_strdown(trimmed.data(), static_cast<gssize>(trimmed.size()));
  std::string out(lower ? lower : "");
  g_free(lower);
  return out;
}

}  // namespace

std::string duration_text(double seconds) {
  // Room for the largest double, which has 309 digits before the point.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(seconds));
  return buf;
}

std::string lyrics_cache_key(const std::string& artist, const std::string& title, const std::string& album,
                             double duration) {
  std::string bytes = folded(artist);
  // The zero byte keeps the fields apart: "ab" with "c" and "a" with "bc" would otherwise hash
  // alike.
  bytes.push_back('\0');
  bytes += folded(title);
  bytes.push_back('\0');
  bytes += folded(album);
  bytes.push_back('\0');
  bytes += duration_text(duration);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : digest) {
    // High half first, so the byte 0xA3 becomes "a3".
    key.push_back(kHex[b >> 4]);
    key.push_back(kHex[b & 15]);
  }
  return key;
}

}  // namespace nuvra::lyrics
