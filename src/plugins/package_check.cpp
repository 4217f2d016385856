#include "plugins/package_check.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "common/utf8.h"
#include "unpack/checksum.h"

namespace nuvra::plugins {
namespace {

// Below this the second thread costs more than it saves.
constexpr std::size_t kParallelFrom = 1u << 20;

// Standard base64 with "=" padding, canonical (unused bits zero), nothing ignored.
bool decode_base64(std::string_view text, unsigned char* out, std::size_t want) {
  std::array<unsigned char, 128> buffer{};
  std::size_t length = 0;
  const char* end = nullptr;
  if (text.size() > buffer.size() * 4 / 3 + 4) return false;
  if (sodium_base642bin(buffer.data(), buffer.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  if (end != text.data() + text.size() || length != want) return false;
  std::copy_n(buffer.begin(), want, out);
  return true;
}

}  // namespace

Result<void> verify_package(std::string_view package, const std::string& sha256, std::string_view signature,
                            std::string_view key) {
  if (sodium_init() < 0) std::abort();
  // The checksum on a thread of its own while this one does the signature's own hash; the
  // answers are then read in the order of the checks, so the outcome is that of doing them one
  // after another.
  std::string digest;
  std::thread checksum;
  if (package.size() >= kParallelFrom) {
    try {
      checksum = std::thread([&] { digest = unpack::sha256_hex(package); });
    } catch (const std::system_error&) {
      digest = unpack::sha256_hex(package);  // no second thread: one after the other
    }
  } else {
    digest = unpack::sha256_hex(package);
  }

  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  const bool key_ok = decode_base64(key, pk, sizeof pk) && crypto_core_ed25519_is_valid_point(pk) == 1;
  unsigned char sig[crypto_sign_BYTES];
  const bool sig_ok = decode_base64(trim_unicode_view(signature), sig, sizeof sig);
  const bool verified =
      key_ok && sig_ok &&
      crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(package.data()), package.size(), pk) == 0;
  if (checksum.joinable()) checksum.join();

  if (digest != sha256) return fail("suma kontrolna pobranego dodatku się nie zgadza");
  if (!key_ok) return fail("uszkodzony klucz podpisu w programie");
  if (!sig_ok) return fail("dodatek nie ma prawidłowego podpisu");
  if (!verified) return fail("podpis dodatku się nie zgadza — instalacja odrzucona");
  return {};
}

}  // namespace nuvra::plugins
