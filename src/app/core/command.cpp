#include "app/core/command.h"

#include "app/core/command_names.h"

namespace nuvra {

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

void CommandTable::add(std::string name, Handler handler, Fallback on_abnormal_end) {
  if (!find_command(name)) {
    problems_.push_back("not a command of the table: " + name);
    return;
  }
  if (find(name)) {
    problems_.push_back("registered twice: " + name);
    return;
  }
  handlers_.push_back(Entry{std::move(name), std::move(handler), std::move(on_abnormal_end)});
}

const Handler* CommandTable::find(std::string_view name) const {
  for (const auto& e : handlers_)
    if (e.name == name) return &e.handler;
  return nullptr;
}

const CommandTable::Fallback* CommandTable::fallback(std::string_view name) const {
  for (const auto& e : handlers_)
    if (e.name == name) return e.fallback ? &e.fallback : nullptr;
  return nullptr;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& e : handlers_) out.push_back(e.name);
  return out;
}

}  // namespace nuvra
