/*
 * Supplies the two conversions for stored account secrets, sealing and opening, each asking
 * `user_secrets()` anew when called.
 */
#include "platform/secrets/secret_box.h"
#include "spotify/account_store.h"

namespace nuvra::spotify {

SecretForm spotify_secret_form() {
  return SecretForm{
      .protect = [](const std::string& clear) { return secrets::user_secrets()->seal(clear); },
      .open = [](const std::string& stored) { return secrets::user_secrets()->open(stored); },
  };
}

}  // namespace nuvra::spotify
