#pragma once
// Visualisation kind names as the screen window and the state file carry them.
#include <string>
#include <string_view>

namespace nuvra {

class App;

// 1 to 64 bytes, each an ASCII letter, digit, "-" or "_". Kinds are not looked up in any list:
// visual packs bring kinds of their own.
bool is_valid_screen_kind(std::string_view kind);
// The current kind; "random" before Settings exists.
std::string current_screen_kind(App& app);

}  // namespace nuvra
