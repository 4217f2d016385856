#pragma once
// How the secrets of an account file (a refresh token, a client secret) are kept in it. `protect`
// gives the protected text form, or an error (then the file is not written: a secret never goes
// out in the clear); `open` reads a value of the file: the clear value of an earlier version
// unchanged, a protected one unprotected, nothing when it cannot be unprotected.
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace nuvra::oauth {

struct SecretForm {
  std::function<Result<std::string>(const std::string& clear)> protect;
  std::function<std::optional<std::string>(const std::string& stored)> open;
};

// The sealed form under the user's key (platform/secrets), shared by both account files.
SecretForm user_secret_form();

}  // namespace nuvra::oauth
