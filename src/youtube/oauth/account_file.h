#pragma once
// The account files of both services lie directly in the application-data folder. Reading and
// writing them is the same for both: a missing file is an empty account, an unreadable one is
// logged, one that does not parse as an account is moved aside as "<name>.broken" (so that the
// next save cannot overwrite what the user might still want), and every write is atomic.
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace nuvra::oauth {

// "<data folder>/<name>", the folder made when missing; none without one ("nie mogę utworzyć
// {folder}: {error}" logged under `log_target` when it cannot be made).
std::optional<std::string> account_path(const char* log_target, const char* name);

// Reads the file at `path` and hands its text to `accept`. Missing: nothing happens. Unreadable:
// "nie mogę odczytać {path}: {error}". Refused by `accept`: "nie rozumiem {path}: {error}", and
// the file is renamed to "{path}.broken".
void read_account_file(const std::string& path, const char* log_target,
                       const std::function<Result<void>(const std::string& text)>& accept);

// Writes the text made by `make` (its failure logged as `compose_failure` + cause, nothing written)
// with write_atomic ("nie mogę zapisać {path}: {error}").
void write_account_file(const std::string& path, const char* log_target, const std::string& compose_failure,
                        const std::function<Result<std::string>()>& make);

}  // namespace nuvra::oauth
