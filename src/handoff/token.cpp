#include "handoff/token.h"

#include <sodium.h>

#include <cstdlib>

namespace nuvra {

std::string hex_encode(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

std::string new_handoff_token() {
  if (sodium_init() < 0) std::abort();  // no secure generator: never hand out a guessable token
  unsigned char raw[16];
  randombytes_buf(raw, sizeof raw);
  return hex_encode(std::string_view(reinterpret_cast<const char*>(raw), sizeof raw));
}

bool token_matches(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;  // the length is no secret: always 32
  return sodium_memcmp(given.data(), token.data(), token.size()) == 0;
}

}  // namespace nuvra
