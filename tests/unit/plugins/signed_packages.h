#pragma once
// Signing key pairs made at test time, and add-on packages (ZIP bytes) built from folders of
// files, signed with them.
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

namespace nuvra::testing {

inline std::string base64(std::string_view bytes, int variant = sodium_base64_VARIANT_ORIGINAL) {
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), variant);
  out.pop_back();  // the terminating NUL
  return out;
}

struct KeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

  KeyPair() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk.data(), sk.data());
  }
  std::string public_text() const { return base64({reinterpret_cast<const char*>(pk.data()), pk.size()}); }
  // The 64 signature bytes over `message`.
  std::string sign_raw(std::string_view message) const {
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk.data());
    return sig;
  }
  std::string sign(std::string_view message) const { return base64(sign_raw(message)); }
};

}  // namespace nuvra::testing
