/*
 * Connects the two tag commands to the code that reads and writes a file's tags, returning an
 * argument's error before any file is touched.
 */
#include "tags/commands.h"

#include "tags/files/read_tags.h"
#include "tags/write_tags.h"

namespace nuvra {

void register_tags_commands(CommandTable& table) {
  table.add("tags_read", [](Call& c) -> Answer {
    auto path = c.arg<std::string>("path");
    if (!path) return path.take_error();
    // The reader comes from the app's port, which covers container formats the tag library does
    // not open.
    return to_json(read_tags(*path, c.app.port<ContainerTagReading>().read));
  }, {.on_abort = [](App&) { return to_json(Tags{}); }});
  table.add("tags_write", [](Call& c) -> Answer {
    auto path = c.arg<std::string>("path");
    if (!path) return path.take_error();
    auto tags = c.arg<Tags>("tags");
    if (!tags) return tags.take_error();
    auto caption = write_tags(c.app, *path, *tags);
    if (!caption) return caption.take_error();
    return Json(*caption);
  });
}

}  // namespace nuvra
