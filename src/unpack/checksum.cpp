#include "unpack/checksum.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <cstdlib>

namespace nuvra::unpack {

std::string sha256_hex(std::string_view bytes) {
  // libcrypto's digest runs on the processor's SHA instructions where it has them: a 64 MiB
  // package is checked in a fraction of the time the portable code needs.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != 32)
    std::abort();  // only an allocation failure inside libcrypto gets here
  char hex[32 * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, length);
  return hex;
}

std::optional<std::string> normal_sha256(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return out;
}

}  // namespace nuvra::unpack
