#pragma once
// The tag edits that reach the queue: a write retitles the file's entries, and the caption fix
// brings every local entry's title in line with its file's tags.
#include <string>

#include "app/core/app.h"
#include "common/result.h"
#include "tags/files/tags.h"

namespace nuvra {

// Writes the fields into the file's primary tag, then retitles its queue entries, broadcasts
// `playlist:changed` and asks for a save. Answers the file's new caption. A failed write leaves
// the file, the queue and the state as they were.
Result<std::string> write_tags(App& app, const std::string& path, const Tags& tags);

// One pass over a copy of the queue; emits and saves once when a title changed.
void fix_tag_captions(App& app);

// Runs fix_tag_captions on a thread of its own and returns at once.
void spawn_caption_fix(App& app);

}  // namespace nuvra
