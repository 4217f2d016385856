#pragma once
// A remote list of an account service loaded into the play queue in place of what was there: the
// queue goes to the active library list first, no library list stays active, the other service's
// mark of a list in the queue goes, this service's mark names `list`, and the windows and the state
// file learn of it.
#include <functional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "playlist/records/entry.h"
#include "youtube/oauth/service_state.h"

namespace nuvra::oauth {

void replace_queue_with_list(App& app, ServiceState& s, const std::string& list, std::vector<Entry> entries,
                             const std::function<void(App&)>& clear_other_mark);

}  // namespace nuvra::oauth
