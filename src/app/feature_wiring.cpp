/*
 * Joins features that do not call each other directly by filling their hooks with lambdas and
 * installing the shared readers. Most of these lambdas hold App by reference, so it must outlive
 * every hook, and Dock must already be registered because its hooks are filled in place.
 */
#include "app/feature_wiring.h"

#include <filesystem>

#include "app/deep_links.h"
#include "audio/decode/file_track.h"
#include "clip/cut_clip.h"
#include "clip/track_packets.h"
#include "library/library_hooks.h"
#include "playlist/add_files.h"
#include "playlist/probe/install_file_prober.h"
#include "state/persisted.h"
#include "state/feature_links.h"
#include "state/restore.h"
#include "state/state_store.h"
#include "tags/files/container_tags.h"
#include "tags/write_tags.h"
#include "windows/dock.h"
#include "windows/window_events.h"

namespace nuvra {

void wire_features(App& app) {
  install_state(app);
  install_file_prober(app);
  install_clip_cutter(app, open_track_packets);
  set_container_tag_reader(audio::container_metadata);

  auto library_hooks = std::make_shared<LibraryHooks>();
  library_hooks->start_caption_fix = [](App& a) { spawn_caption_fix(a); };
  app.manage(library_hooks);

  auto& dock_hooks = app.state<Dock>().hooks;
  // The layouts are taken from a fresh load_state on each call, not from a copy kept here.
  dock_hooks.load_layouts = [&app] { return stored_layouts(load_state(app)); };
  dock_hooks.save_state = [&app] { save_state(app); };
  dock_hooks.save_before_exit = [&app] { save_before_exit(app); };

  // The hook hands over plain strings, while add_paths takes filesystem paths, so the list is
  // converted first.
  add_paths_hook() = [](App& a, std::vector<std::string> files) {
    std::vector<std::filesystem::path> paths(files.begin(), files.end());
    add_paths(a, paths);
  };

  auto& fw = app.fw();
  fw.on_window_event = [&app](const platform::WindowEvent& e) { on_window_event(app, e); };
  // Only the window's label is passed on; the second argument is dropped.
  fw.on_page_load = [&app](const std::string& label, const std::string&) { on_page_load(app, label); };
}

}  // namespace nuvra
