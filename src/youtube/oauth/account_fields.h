#pragma once
// The fields both account files write and read alike: the refresh token (protected, or null when
// signed out) and the texts that may be null.
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "youtube/oauth/secret_form.h"

namespace nuvra::oauth {

// The stored refresh token: its protected form, null without one; an error when it cannot be
// protected (nothing is written in the clear).
Result<Json> refresh_token_json(const std::optional<std::string>& token, const SecretForm& form);

// A stored refresh token read back: null is none, a text is opened (none when it cannot be).
Result<std::optional<std::string>> read_refresh_token(const Json& value, const SecretForm& form);

// A text or null; `key` names the value in the error.
Result<std::optional<std::string>> optional_text(const Json& value, const char* key);

// A text or null, as the file writes it.
Json optional_json(const std::optional<std::string>& value);

}  // namespace nuvra::oauth
