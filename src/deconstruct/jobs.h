#pragma once
// Separation jobs (analyze, split, merge) on the thread nuvra-deconstruct, one at a time, and the
// switch between the decoded track and its stems.
#include <string>

#include "common/result.h"

namespace nuvra {
class App;
}

namespace nuvra::deconstruct {

enum class JobKind { Analyze = 0, Split = 1, Merge = 2 };

struct JobRequest {
  JobKind kind = JobKind::Analyze;
  std::string id;  // the stem of a split or merge
};

// The engine id of the installed, answering add-on. Errors: "dodatek Dekonstrukcja nie jest
// zainstalowany", "dodatek nie odpowiada".
Result<std::string> require_plugin(App& app);

// Checks, records a running job and starts its thread.
Result<void> start_job(App& app, const JobRequest& job);

// Plays the stems of the current track (on) or the decoded track (off; the mix is kept).
Result<void> apply_stems(App& app, bool on);

}  // namespace nuvra::deconstruct
