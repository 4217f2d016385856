/*
 * Adds the two add-on commands to the table, both run in pool mode; an `id` that cannot be read or
 * a failed removal comes back as the error, a successful removal as an empty answer.
 */
#include "plugins/commands.h"

#include "plugins/removal.h"
#include "plugins/visual_packs.h"

namespace nuvra {

void register_plugins_commands(CommandTable& table) {
  table.add("plugin_remove", [](Call& c) -> Answer {
    auto id = c.arg<std::string>("id");
    if (!id) return id.take_error();
    if (auto r = plugins::remove_plugin(c.app, *id); !r) return r.take_error();
    return Answer();
  }, {.mode = RunMode::Pool});

  table.add("visual_packs", [](Call&) -> Answer { return plugins::list_visual_packs(); },
            {.mode = RunMode::Pool});
}

}  // namespace nuvra
