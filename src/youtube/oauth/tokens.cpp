/*
 * Makes URL-safe text from 32 bytes, either random ones or a SHA-256 digest; both public functions
 * initialise libsodium before they use it.
 */
#include "youtube/oauth/tokens.h"

#include <sodium.h>

#include <cstdlib>

namespace nuvra::oauth {
namespace {

std::string url_base64(const unsigned char* bytes, std::size_t n) {
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // For 32 bytes the encoded length is 44: 43 characters and the NUL, which must have room here
  // because the encoder writes it.
  std::string out(sodium_base64_encoded_len(n, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, n, variant);
  out.resize(out.size() - 1);  // the terminating NUL the encoder counts
  return out;
}

void ensure_sodium() {
  // A repeated call is harmless: sodium_init gives 1 when the library is already initialised, and
  // only a negative result aborts.
  if (sodium_init() < 0) std::abort();  // no secure generator: nothing safe can be done
}

}  // namespace

std::string random_token() {
  ensure_sodium();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return url_base64(bytes, sizeof bytes);
}

std::string pkce_challenge(std::string_view verifier) {
  ensure_sodium();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  return url_base64(digest, sizeof digest);
}

}  // namespace nuvra::oauth
