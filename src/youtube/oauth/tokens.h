#pragma once
// The random texts of one sign-in and the PKCE code challenge (S256). Both are 43 characters of
// the URL-safe Base64 alphabet without padding.
#include <string>
#include <string_view>

namespace nuvra::oauth {

// 32 fresh bytes from the system's secure generator, encoded: the code verifier or the state of
// one sign-in. Never stored.
std::string random_token();

// The S256 challenge of a verifier: SHA-256 of its bytes, encoded the same way.
std::string pkce_challenge(std::string_view verifier);

}  // namespace nuvra::oauth
