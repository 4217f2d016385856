/*
 * Converts account fields to and from JSON, where null stands for an absent value. The refresh
 * token passes through the SecretForm in both directions.
 */
#include "youtube/oauth/account_fields.h"

namespace nuvra::oauth {

Result<Json> refresh_token_json(const std::optional<std::string>& token, const SecretForm& form) {
  if (!token) return Json(nullptr);
  auto sealed = form.protect(*token);
  // Passed on as an error and not written as null, which would read back as signed out.
  if (!sealed) return sealed.take_error();
  return Json(*sealed);
}

Result<std::optional<std::string>> read_refresh_token(const Json& value, const SecretForm& form) {
  auto token = optional_text(value, "refresh_token");
  if (!token) return token.take_error();
  if (!*token) return std::optional<std::string>{};
  return form.open(**token);
}

// Null succeeds with no value and "" succeeds with an empty text, while a number fails.
Result<std::optional<std::string>> optional_text(const Json& value, const char* key) {
  if (value.is_null()) return std::optional<std::string>{};
  if (!value.is_string()) return fail(std::string("`") + key + "` is neither a string nor null");
  return std::optional<std::string>(value.get<std::string>());
}

Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace nuvra::oauth
