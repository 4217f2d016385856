#pragma once
// The installed visual packs as the windows use them: the checked "visuals.json" of every valid
// pack, in the order the add-ons folder lists them.
#include "common/json.h"

namespace nuvra::plugins {

// Never fails: without an add-ons folder the list is empty; program add-ons and folders that are
// no add-on id are skipped silently; a pack that does not validate is logged as
// "pakiet wizualizacji {} jest niezgodny: {}" and left out.
Json list_visual_packs();

}  // namespace nuvra::plugins
