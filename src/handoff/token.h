#pragma once
// The access token of a handoff: 128 random bits from the system's secure generator, as hex.
#include <string>
#include <string_view>

namespace nuvra {

// Two lower-case hexadecimal digits per byte, in byte order.
std::string hex_encode(std::string_view bytes);

// 32 characters of 0-9 and a-f.
std::string new_handoff_token();

// Whether `given` is the token, without the time taken telling how much of it matched.
bool token_matches(std::string_view given, std::string_view token);

}  // namespace nuvra
