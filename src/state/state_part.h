#pragma once
// A feature's share of "state.json". Each feature that stores keys adds one part from its
// installer (add_state_part); the save and the restore run the parts in the installers' order.
// A member left empty is skipped. A part looks its feature's objects up when it runs, so a
// feature that is not registered (in tests, or not built yet) leaves its keys as they are: a save
// keeps the previous file's values and a restore leaves the running values alone.
#include <functional>

#include "state/persisted.h"

namespace nuvra {

struct StatePart {
  // Copies the running values into the record about to be written; whatever cannot be read now
  // is left as the previous file has it.
  std::function<void(Persisted& record)> save = {};
  // Runs at once on every save request, before the delayed write.
  std::function<void()> on_request = {};
  // Puts the stored values back. Runs first, with or without the main window.
  std::function<void(const Persisted& stored)> restore = {};
  // The next three run only when the main window exists, in this order over all parts:
  // positions the main window, tells the windows what the restore changed, re-opens the windows
  // that were open.
  std::function<void(const Persisted& stored)> place = {};
  std::function<void()> announce = {};
  std::function<void(const Persisted& stored)> reopen = {};
};

}  // namespace nuvra
