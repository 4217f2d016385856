#pragma once
// Secrets in the account files ("youtube.json", "spotify-account.json") are kept sealed: the marker
// "nuvra-sealed:v1:" followed by Base64 of a random nonce and the value sealed with libsodium's
// secretbox under a per-user key. The key lives in the Secret Service (libsecret) when it answers
// without asking the user anything, otherwise in a key file readable by the user alone, outside the
// folder of the account files, so a copied account file cannot be opened without it.
//
// A value without the marker was written in the clear by an earlier version: it reads as it stands
// and is sealed at the next save. A sealed value that cannot be opened (another user's, another
// computer's, a lost key) reads as absent. Values and keys never reach the log.
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace nuvra::secrets {

inline constexpr std::string_view kSealedMarker = "nuvra-sealed:v1:";

// Where the key is looked for and made.
struct KeyPlace {
  bool keyring = true;   // ask the Secret Service first
  std::string key_file;  // the private file used when the Secret Service does not answer
};

// The user's place: the Secret Service, else "$XDG_CONFIG_HOME/app.nuvra.player/account-key". A test
// build given NUVRA_TEST_SECRET_KEY_FILE uses that file alone.
KeyPlace user_key_place();

class SecretBox {
 public:
  explicit SecretBox(KeyPlace place);

  // The sealed form of the value; the key is made on first use. Fails only when no key can be
  // kept anywhere ("nie mogę zapisać klucza: …").
  Result<std::string> seal(std::string_view clear);

  // The clear value: a sealed one opened (none when that fails), any other as it stands.
  std::optional<std::string> open(std::string_view stored);

  static bool is_sealed(std::string_view stored) { return stored.starts_with(kSealedMarker); }

  const KeyPlace& place() const { return place_; }

 private:
  using Key = std::array<unsigned char, 32>;
  // The key, made when `create` is set and none exists.
  Result<Key> key(bool create);

  KeyPlace place_;
  std::mutex mutex_;
  std::optional<Key> key_;
};

// The process's box over user_key_place(), made on first use.
std::shared_ptr<SecretBox> user_secrets();

}  // namespace nuvra::secrets
