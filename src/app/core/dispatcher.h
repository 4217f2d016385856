#pragma once
// dispatch_command: matches the name exactly against the fixed table and runs the feature's
// handler in the command's mode (synchronously, as a task, or with its work on the blocking pool).
// Every known call is answered exactly once; an unknown name returns false unanswered and the
// framework rejects it with its not-found text.
#include "app/core/command.h"
#include "platform/framework.h"

namespace nuvra {

bool dispatch_command(App& app, const CommandTable& table, platform::IpcCall& call);

// The answer of a command whose feature is not built yet.
std::string text_not_available(std::string_view command);

}  // namespace nuvra
