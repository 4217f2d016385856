/*
 * Binds both SecretForm functions to the user's secret box, which is looked up at each call rather
 * than held.
 */
#include "youtube/oauth/secret_form.h"

#include "platform/secrets/secret_box.h"

namespace nuvra::oauth {

SecretForm user_secret_form() {
  return SecretForm{
      .protect = [](const std::string& clear) { return secrets::user_secrets()->seal(clear); },
      .open = [](const std::string& stored) { return secrets::user_secrets()->open(stored); },
  };
}

}  // namespace nuvra::oauth
