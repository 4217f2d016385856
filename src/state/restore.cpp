#include "state/restore.h"

#include "app/core/app.h"
#include "state/state_store.h"

namespace nuvra {

void restore_state(App& app, Persisted p) {
  StateStore* store = app.try_state<StateStore>();
  if (!store) return;
  const auto& parts = store->parts;
  for (const auto& part : parts)
    if (part.restore) part.restore(p);

  // Without the main window there is nothing to place windows against, and the windows that poll
  // the snapshot keep waiting.
  if (!app.fw().window("main")) return;
  for (const auto& part : parts)
    if (part.place) part.place(p);
  for (const auto& part : parts)
    if (part.announce) part.announce();
  for (const auto& part : parts)
    if (part.reopen) part.reopen(p);
}

void restore_from_state_file(App& app) { restore_state(app, load_state(app)); }

}  // namespace nuvra
