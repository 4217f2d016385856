#include "deconstruct/commands.h"

#include "deconstruct/request.h"
#include "deconstruct/status.h"

namespace nuvra {

void register_deconstruct_commands(CommandTable& table) {
  // Deleting folders, probing the add-on and measuring the cache block: the blocking pool.
  table.add("deconstruct", [](Call& c) -> Answer {
    if (!c.args().is_object() || !c.args().contains("request"))
      return fail(text_missing_key(c.command, "request"));
    auto request = deconstruct::parse_request(c.args()["request"]);
    if (!request) return fail(text_invalid_argument(c.command, "request", request.error()));
    if (auto r = deconstruct::handle_request(c.app, *request); !r) return r.take_error();
    return deconstruct::build_status(c.app, deconstruct::answers_with_sizes(*request));
  }, {.mode = RunMode::Pool});
}

}  // namespace nuvra
