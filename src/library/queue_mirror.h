#pragma once
// The active library list mirrors the play queue: every save, activation, removal and queue
// replacement first writes the queue back into it.
#include "app/core/app.h"

namespace nuvra {

// Copies the queue's entries into the active list. When the queue cannot be read (its lock was
// poisoned) nothing is written: an unreadable queue is not an empty one, and the user's list must
// not be lost to that failure. Takes the queue lock, then the library lock, never both at once.
void store_queue_in_active_list(App& app);

}  // namespace nuvra
