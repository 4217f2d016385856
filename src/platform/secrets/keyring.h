#pragma once
// The account-files key in the Secret Service, reached only when it can answer without a prompt:
// a locked item or a locked default collection counts as no answer, and no session bus is started
// on demand.
#include <optional>
#include <string>

namespace nuvra::secrets {

// The stored key text, or none (no service, no bus, no such item, the item locked).
std::optional<std::string> keyring_lookup();

// Stores the key text in the unlocked default collection; false when that cannot be done without
// asking the user.
bool keyring_store(const std::string& key_text);

}  // namespace nuvra::secrets
