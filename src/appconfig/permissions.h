#pragma once
// Which framework operations ("plugin:<area>|<command>") the pages may call. The program's own
// commands are not in this table: they are answered for our own top-level pages in any window.
#include <map>
#include <string>
#include <vector>

namespace nuvra::appconfig {

// The twelve window labels of the program.
const std::vector<std::string>& window_labels();

struct CommandGrant {
  std::vector<std::string> windows;  // exact label patterns
};

// Operation name → its grants (one per permission that grants it). 101 operations.
const std::map<std::string, std::vector<CommandGrant>>& grant_table();

// The gate: the operation is granted and the caller's window label matches one of its grants.
// (Only our own local pages reach this check at all; the bridge refuses other origins.)
bool operation_allowed(const std::string& label, const std::string& operation);

}  // namespace nuvra::appconfig
