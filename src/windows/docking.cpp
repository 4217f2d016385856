#include "windows/docking.h"

#include <algorithm>
#include <string_view>

#include "platform/log.h"
#include "windows/dock.h"
#include "windows/geometry.h"
#include "windows/placement.h"
#include "windows/window_ops.h"

namespace nuvra {

namespace {

// The windows whose geometry the state file keeps; their moves ask for a save.
constexpr std::string_view kSavedOnMove[] = {"main",    "tube",      "about",    "lyrics",
                                             "library", "playlist",  "equalizer", "turntable",
                                             "youtube-web"};

std::vector<DockedWindow> work_out_docked(App& app, Point old_main, Size main_size) {
  std::vector<Box> boxes;
  std::vector<const char*> labels;
  for (const char* label : kDockCandidates) {
    auto w = app.fw().window(label);
    if (!w || !w->visible) continue;
    boxes.push_back(Box{w->x, w->y, static_cast<std::uint32_t>(std::max(w->outer_width, 0)),
                        static_cast<std::uint32_t>(std::max(w->outer_height, 0))});
    labels.push_back(label);
  }
  // The main window where the others still touch it: its place before this move.
  const Box main{old_main.x, old_main.y, main_size.width, main_size.height};
  std::vector<DockedWindow> docked;
  for (std::size_t i : docked_chain(main, boxes)) {
    docked.push_back(DockedWindow{labels[i], shifted(boxes[i].x, -std::int64_t{old_main.x}),
                                  shifted(boxes[i].y, -std::int64_t{old_main.y})});
  }
  return docked;
}

void carry_docked(App& app, Dock& dock, Point to) {
  auto old = dock.exchange_last_main(to);
  if (!old) {
    // No drag start recorded a position: this move only becomes the reference.
    dock.forget_last_move();
    return;
  }
  if (*old == to) return;
  const bool again = dock.begin_followed_move(dock.now());
  auto main_size = window_outer_size(app, "main");
  if (!main_size) return;
  if (again) dock.set_docked(work_out_docked(app, *old, *main_size));
  for (const auto& d : dock.docked()) {
    if (!window_exists(app, d.label)) continue;
    auto r = window_move(app, d.label, shifted(to.x, d.dx), shifted(to.y, d.dy));
    if (!r)
      log::warn(kWindowsLog, "nie mogę przesunąć okna " + d.label + " za odtwarzaczem: " + r.error());
  }
}

}  // namespace

void follow_main_moved(App& app, const std::string& label, std::int32_t x, std::int32_t y) {
  Dock& dock = app.state<Dock>();
  // Only a drag of the main window by its title bar moves the group; restores, placements and
  // moves by the system never do.
  if (label == "main" && dock.main_dragging.load()) carry_docked(app, dock, Point{x, y});
  if (std::find(std::begin(kSavedOnMove), std::end(kSavedOnMove), label) != std::end(kSavedOnMove))
    request_save(app);
}

void window_drag_started(App& app, const std::string& label) {
  if (label != "main") return;
  Dock& dock = app.state<Dock>();
  dock.main_dragging.store(true);
  if (auto at = window_position(app, "main")) dock.exchange_last_main(*at);
  dock.forget_last_move();
  dock.set_docked({});
}

void window_drag_finished(App& app, const std::string& label) {
  if (label == "main") {
    Dock& dock = app.state<Dock>();
    std::vector<std::string> group{"main"};
    for (auto& d : dock.take_docked()) group.push_back(std::move(d.label));
    dock.main_dragging.store(false);
    dock.forget_last_move();
    // The main window is the anchor; its docked windows keep their places relative to it.
    bring_on_screen(app, group);
  } else {
    bring_on_screen(app, {label});
  }
  request_save(app);
}

}  // namespace nuvra
