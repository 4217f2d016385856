/*
 * Registers `cover`, which answers null both for a track without a cover and for an aborted call.
 */
#include "cover/commands.h"

#include "cover/read_cover.h"

namespace nuvra {

void register_cover_commands(CommandTable& table) {
  table.add("cover", [](Call& c) -> Answer {
    auto path = c.arg<std::string>("path");
    if (!path) return path.take_error();
    auto url = read_cover(*path);
    return url ? Json(*url) : Json(nullptr);
  }, {.on_abort = [](App&) { return Json(nullptr); }});
}

}  // namespace nuvra
