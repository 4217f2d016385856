/*
 * Decides which framework operations a window may call. On first use, resolve expands the
 * permission names in kCapability into a table from operation name to grants, taking the command
 * lists from default_sets; operation_allowed then only reads that table. Whatever no permission
 * mentions is absent from it and so refused.
 */
#include "appconfig/permissions.h"

#include <algorithm>
#include <functional>

namespace nuvra::appconfig {
namespace {

using Set = std::vector<std::string>;

// The framework's default sets, by area.
const std::map<std::string, Set>& default_sets() {
  // An area needs an entry here only if its ":default" permission is used; "dialog" has none
  // because kCapability names its one command directly.
  static const std::map<std::string, Set> sets = {
      {"app", {"version", "name", "identifier", "bundle_type", "register_listener", "remove_listener",
               "supports_multiple_windows", "framework_version"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
                "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp",
                "is_checked", "set_checked", "set_icon"}},
      {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                "is_absolute"}},
      {"resources", {"close"}},
      {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
                "set_show_menu_on_left_click"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window", {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                  "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
                  "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
                  "title", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
                  "cursor_position", "theme", "is_always_on_top", "activity_name", "scene_identifier",
                  "internal_toggle_maximize"}},
      {"log", {"log"}},
  };
  return sets;
}

// The program's one capability: its permissions in order.
const Set kCapability = {
    "core:default",
    "core:app:allow-version",
    "core:menu:default", "core:menu:allow-new", "core:menu:allow-append", "core:menu:allow-popup",
    "core:menu:allow-set-checked",
    "core:window:allow-start-dragging",
    "core:window:allow-minimize", "core:window:allow-toggle-maximize", "core:window:allow-close",
    "core:window:allow-hide",
    "core:window:allow-outer-position", "core:window:allow-outer-size", "core:window:allow-set-position",
    "core:window:allow-is-fullscreen", "core:window:allow-set-fullscreen",
    "dialog:allow-open",
    "log:default",
};

// This must match the operation string that callers pass to operation_allowed, character for
// character: "plugin:window|close".
std::string operation_name(const std::string& area, const std::string& command) {
  return "plugin:" + area + "|" + command;
}

std::map<std::string, std::vector<CommandGrant>> resolve() {
  std::map<std::string, std::vector<CommandGrant>> table;
  // Every grant carries the full label list, so the table does not distinguish between windows.
  const CommandGrant grant{window_labels()};
  // Appends without looking for duplicates: "plugin:menu|new" gets three grants, from
  // core:default, core:menu:default and core:menu:allow-new. The verdict is the same as with one.
  auto add = [&](const std::string& area, const std::string& cmd) { table[operation_name(area, cmd)].push_back(grant); };
  // A std::function, because the lambda calls itself for the areas of core:default.
  std::function<void(const std::string&)> expand = [&](const std::string& perm) {
    // Has to come before the general split: with "core:" removed, only "default" would remain,
    // which has no colon and would be looked up as an area of that name.
    if (perm == "core:default") {
      for (const char* a : {"path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"})
        expand(std::string("core:") + a + ":default");
      return;
    }
    // "core:<area>:<perm>" or "<plugin>:<perm>"
    std::string rest = perm.rfind("core:", 0) == 0 ? perm.substr(5) : perm;
    auto colon = rest.find(':');
    std::string area = rest.substr(0, colon);
    std::string what = rest.substr(colon + 1);
    if (what == "default") {
      // at() throws for an area without a default set, so a mistyped name in kCapability shows up
      // when the table is first built.
      for (const auto& cmd : default_sets().at(area)) add(area, cmd);
      return;
    }
    // "core:window:allow-start-dragging" arrives here as area "window" and "allow-start-dragging",
    // and becomes "plugin:window|start_dragging". A permission of any other form adds nothing.
    if (what.rfind("allow-", 0) == 0) {
      std::string cmd = what.substr(6);
      std::replace(cmd.begin(), cmd.end(), '-', '_');
      add(area, cmd);
    }
  };
  for (const auto& p : kCapability) expand(p);
  return table;
}
}  // namespace

const std::vector<std::string>& window_labels() {
  // A new window needs its label here before it can call any framework operation.
  static const std::vector<std::string> labels = {"about",   "cassette", "deconstruct", "equalizer",
                                                  "library", "lyrics",   "main",        "options",
                                                  "playlist", "tube",    "turntable",   "youtube-web"};
  return labels;
}

const std::map<std::string, std::vector<CommandGrant>>& grant_table() {
  // Built once, on the first call; later changes to the inputs would have no effect.
  static const auto table = resolve();
  return table;
}

bool operation_allowed(const std::string& label, const std::string& operation) {
  const auto& table = grant_table();
  auto it = table.find(operation);
  if (it == table.end()) return false;
  // Labels are compared whole and case-sensitively, so "main2" does not pass as "main".
  for (const auto& g : it->second)
    if (std::find(g.windows.begin(), g.windows.end(), label) != g.windows.end()) return true;
  return false;
}

}  // namespace nuvra::appconfig
