/*
 * Seals and opens short texts with a 32-byte key that is loaded or made on first need and then
 * kept in memory. Sealing may create the key, while opening only looks for an existing one. Both
 * hold the mutex around the key search, since the cached key is shared by the threads that use the
 * box. In storage the key is Base64 text, the same in the keyring and in the key file.
 */
#include "platform/secrets/secret_box.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/atomic_file.h"
#include "platform/paths.h"
#include "platform/secrets/keyring.h"

namespace nuvra::secrets {
namespace {

std::string base64(const unsigned char* bytes, std::size_t n) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_encoded_len(n, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, n, variant);
  // The encoded length counts a closing NUL, which is dropped: 32 key bytes give 45, so 44
  // characters stay.
  out.resize(out.size() - 1);
  return out;
}

std::optional<std::vector<unsigned char>> unbase64(std::string_view text) {
  std::vector<unsigned char> out(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports success even when it stops at a foreign character, so
  // the end is compared too. The output is never longer than the text, which makes the buffer
  // large enough.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

template <class Key>
std::optional<Key> key_from_text(std::string_view text) {
  auto bytes = unbase64(text);
  // Text that decodes to other than 32 bytes is no key.
  if (!bytes || bytes->size() != Key{}.size()) return std::nullopt;
  Key k{};
  std::copy(bytes->begin(), bytes->end(), k.begin());
  sodium_memzero(bytes->data(), bytes->size());
  return k;
}

Result<void> write_key_file(const std::string& path, const std::string& text) {
  std::error_code ec;
  const auto folder = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  return write_atomic_with(path, [&text](int fd) -> Result<void> {
    // Private before the first byte of the key is in it.
    if (::fchmod(fd, 0600) != 0) return fail(std::strerror(errno));
    std::size_t done = 0;
    // A write may take only part of the text or be interrupted by a signal; the loop goes on from
    // the first unwritten byte.
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(std::strerror(errno));
      done += static_cast<std::size_t>(n);
    }
    return {};
  });
}

}  // namespace

KeyPlace user_key_place() {
  KeyPlace place;
#ifdef NUVRA_TEST_HOOKS
  if (const char* file = std::getenv("NUVRA_TEST_SECRET_KEY_FILE"); file && *file) {
    place.keyring = false;
    place.key_file = file;
    return place;
  }
#endif
  // Without a configuration folder the file name stays empty, and the keyring is then the only
  // place for a key.
  if (auto config = paths::config_dir()) place.key_file = *config + "/account-key";
  return place;
}

SecretBox::SecretBox(KeyPlace place) : place_(std::move(place)) {
  // A negative result means libsodium cannot be used at all; a repeated initialisation returns 1
  // and passes.
  if (sodium_init() < 0) std::abort();
}

// Call with mutex_ held, as key_ is read and set here. A failure is not cached, so the next call
// searches again.
Result<SecretBox::Key> SecretBox::key(bool create) {
  if (key_) return *key_;
  // A key file, once made, stays the key: it was chosen when the Secret Service did not answer.
  bool missing = true;
  if (!place_.key_file.empty()) {
    auto text = read_file(place_.key_file, &missing);
    if (text) {
      if (auto k = key_from_text<Key>(*text)) return *(key_ = k);
    } else if (!missing) {
      // A file that exists but cannot be read ends the search; going on could make a second key
      // and leave values sealed under the first one unreadable.
      return fail("nie mogę odczytać klucza: " + text.error());
    }
  }
  if (place_.keyring) {
    if (auto text = keyring_lookup()) {
      if (auto k = key_from_text<Key>(*text)) return *(key_ = k);
    }
  }
  if (!create) return fail("brak klucza");
  Key k{};
  randombytes_buf(k.data(), k.size());
  std::string text = base64(k.data(), k.size());
  // The new key is cached only once the keyring or the file has taken it, so nothing is sealed
  // under a key that would be lost at exit.
  bool kept = place_.keyring && keyring_store(text);
  if (!kept) {
    if (place_.key_file.empty()) return fail("nie mogę zapisać klucza: brak folderu konfiguracji");
    if (auto written = write_key_file(place_.key_file, text); !written)
      return fail("nie mogę zapisać klucza: " + written.error());
  }
  sodium_memzero(text.data(), text.size());
  return *(key_ = k);
}

Result<std::string> SecretBox::seal(std::string_view clear) {
  std::lock_guard lock(mutex_);
  auto k = key(true);
  if (!k) return k.take_error();
  // Layout: 24-byte nonce, 16-byte authentication tag, then the ciphertext, as long as the clear
  // text. A 10-byte value takes 50 bytes, or 68 Base64 characters after the marker.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.data()),
                        clear.size(), nonce, k->data());
  return std::string(kSealedMarker) + base64(sealed.data(), sealed.size());
}

std::optional<std::string> SecretBox::open(std::string_view stored) {
  if (!is_sealed(stored)) return std::string(stored);
  auto bytes = unbase64(stored.substr(kSealedMarker.size()));
  // Below 40 bytes there is no room for nonce and tag, and the sizes computed below would wrap
  // around; exactly 40 is a sealed empty string.
  if (!bytes || bytes->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto k = key(false);
  if (!k) return std::nullopt;
  const unsigned char* nonce = bytes->data();
  const std::size_t sealed_size = bytes->size() - crypto_secretbox_NONCEBYTES;
  std::string clear(sealed_size - crypto_secretbox_MACBYTES, '\0');
  // Fails when the tag does not match, that is for a different key or altered bytes.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 sealed_size, nonce, k->data()) != 0)
    return std::nullopt;
  return clear;
}

std::shared_ptr<SecretBox> user_secrets() {
  static const std::shared_ptr<SecretBox> box = std::make_shared<SecretBox>(user_key_place());
  return box;
}

}  // namespace nuvra::secrets
