#pragma once
// The fixed table of the program's 128 command names and the way each one runs.
#include <optional>
#include <string_view>
#include <vector>

#include "app/core/command.h"

namespace nuvra {

struct CommandSpec {
  std::string_view name;
  RunMode mode;
};

// All 128 commands, in the order of their subsystems.
const std::vector<CommandSpec>& command_specs();

// Exact lookup: case, spaces and prefixes count; names below 4, above 24, or of 22 or 23 bytes
// are never commands.
std::optional<CommandSpec> find_command(std::string_view name);

// What a pool command answers when its work ends abnormally: the row's fixed value, or the row's
// prefix (a general one without) before `cause`, the runtime's description of the failure.
Answer pool_failure_answer(App& app, const RowOptions& row, const std::string& cause);

}  // namespace nuvra
