#pragma once
// The maker's pages that the options and about windows open in the user's browser or mail
// program, and the file manager's view of a file that the playlist window asks for.
#include <optional>
#include <string>
#include <string_view>

#include "app/core/app.h"
#include "common/result.h"

namespace nuvra {

// The address of one of the maker's pages (a setting of the build); none for an unknown target.
// Targets are compared exactly; the language is Polish when absent, "pl" or "szl".
std::optional<std::string> maker_page_address(std::string_view target,
                                              const std::optional<std::string>& lang);

// Hands the page to the desktop's default application and waits for the launcher's answer.
Result<void> about_open(App& app, const std::string& target, const std::optional<std::string>& lang);

// Shows the file in the file manager, selected, without waiting for the file manager.
Result<void> reveal(App& app, const std::string& path);

}  // namespace nuvra
