#pragma once
// The interface language as other features read it.
#include <string>
#include <string_view>

namespace nuvra {

class App;

// One of the thirteen interface codes, compared byte for byte; anything else is "pl".
std::string normalize_language(std::string_view code);
// The current language; "pl" before Settings exists.
std::string current_language(App& app);
// The Polish text for "pl" and "szl", the English one for every other language.
std::string localized(App& app, std::string_view polish, std::string_view english);

}  // namespace nuvra
