#pragma once
// Installing an add-on from the maker's catalogue: its description, the package for this system,
// the checksum and the signature over the exact bytes, the package unpacked into a hidden folder
// beside the installed add-ons and validated there completely, and only then the swap with the
// installed copy, by renaming, rolled back when it fails. Until the swap the installed copy is not
// touched; whatever fails, the user keeps the working add-on.
#include <functional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "common/result.h"
#include "plugins/installed.h"
#include "sources/catalogue_settings.h"

namespace nuvra::plugins {

// Installs (or replaces, whatever its version) the add-on `id` from the catalogue of `settings`;
// blocks for the downloads and the unpacking. The answer is the validated add-on in its final
// folder; the windows hear `plugins:changed`. The errors are the Polish sentences of each step.
// One install or removal of an id runs at a time; a program add-on whose program runs is not
// replaced ("nie mogę podmienić dodatku (może właśnie pracuje?): {}").
Result<InstalledPlugin> install_plugin(App& app, const std::string& id, const sources::CatalogueSettings& settings);

// The body of a batch of add-on links: each link parsed and installed in turn, a failure logged
// as "odrzucono instalację dodatku ze strony: {}" without stopping the rest; a success logged and
// told to the windows as `plugins:installed` {id, name}. `installed` runs after each success.
using OnInstalled = std::function<void(App&, const InstalledPlugin&)>;
void install_plugins_from_links(App& app, const std::vector<std::string>& links, const OnInstalled& installed = {});

// Starts one thread for the batch and returns at once.
void spawn_plugin_installer(App& app, std::vector<std::string> links, OnInstalled installed = {});

// What an install that ended half-way (the process killed) left in the add-ons folder: every
// ".new-" folder is removed; an ".old-<id>-…" copy goes back to <id> when nothing is there, else it
// is removed. Run at start-up, before any install can begin.
void clean_install_leftovers();

}  // namespace nuvra::plugins
