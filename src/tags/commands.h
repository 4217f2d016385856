#pragma once
#include "app/core/command.h"

namespace nuvra {

// tags_read {path}: the file's Tags; tags_write {path, tags}: the new caption.
void register_tags_commands(CommandTable& table);

}  // namespace nuvra
