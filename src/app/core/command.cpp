/*
 * Words the argument failures and keeps the table of command handlers. Adding a row checks it
 * against the spec from find_command; a mismatch is recorded in problems_ and the row dropped, so
 * the lookups see accepted rows only.
 */
#include "app/core/command.h"

#include "app/core/command_names.h"

namespace nuvra {

// For key "index" of playlist_select this gives "invalid args `index` for command
// `playlist_select`: command playlist_select missing required key index".
std::string text_missing_key(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: command " + std::string(command) + " missing required key " + std::string(key);
}
std::string text_invalid_argument(std::string_view command, std::string_view key,
                                  std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(reason);
}
std::string text_raw_body(std::string_view command, std::string_view key) {
  return text_invalid_argument(command, key, "command arguments must be a JSON object, not raw bytes");
}
std::string text_not_registered(std::string_view command, std::string_view key) {
  return "state not managed for field `" + std::string(key) + "` on command `" +
         std::string(command) + "`";
}
std::string text_not_found(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

void CommandTable::add(std::string name, Handler handler, RowOptions options) {
  auto spec = find_command(name);
  if (!spec) {
    problems_.push_back("not a command of the table: " + name);
    return;
  }
  // The first registration stays in force; the later one is dropped.
  if (find(name)) {
    problems_.push_back("registered twice: " + name);
    return;
  }
  // An unset mode passes, since the row then makes no claim to compare.
  if (options.mode && *options.mode != spec->mode) {
    problems_.push_back("run mode differs from the table: " + name);
    return;
  }
  rows_.push_back(Row{std::move(name), std::move(handler), std::move(options)});
}

// The pointer leads into rows_, so a later add may reallocate the vector and leave it dangling;
// finish registering before keeping one. Null means no accepted row has the name.
const Handler* CommandTable::find(std::string_view name) const {
  for (const auto& r : rows_)
    if (r.name == name) return &r.handler;
  return nullptr;
}

const RowOptions* CommandTable::options(std::string_view name) const {
  for (const auto& r : rows_)
    if (r.name == name) return &r.options;
  return nullptr;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& r : rows_) out.push_back(r.name);
  return out;
}

}  // namespace nuvra
