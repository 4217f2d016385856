/*
 * Answers a page's request in three steps: the gate decides whether the calling window may use the
 * operation, the arguments are parsed, and the operation's name selects a call on the Framework.
 * Each reply carries JSON text, a value on success or a message on failure. Drags, dialogs and
 * menus reply later from a callback, the rest before returning. Arguments of the wrong type
 * surface as JSON exceptions, which the entry point turns into a failed reply.
 */
#include "platform/page_operations.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "platform/log.h"

namespace nuvra::platform {
namespace {

using nlohmann::json;

json monitor_json(const Monitor& m) {
  return {{"name", m.name},
          {"x", m.geometry.x},
          {"y", m.geometry.y},
          {"width", m.geometry.width},
          {"height", m.geometry.height},
          {"work",
           {{"x", m.work_area.x}, {"y", m.work_area.y}, {"width", m.work_area.width}, {"height", m.work_area.height}}},
          {"scale", m.scale}};
}

// Calls itself for submenus. Entries that are not objects are dropped, and anything but an array
// gives an empty menu.
std::vector<MenuItem> menu_items(const json& items) {
  std::vector<MenuItem> out;
  if (!items.is_array()) return out;
  for (const auto& it : items) {
    if (!it.is_object()) continue;
    MenuItem m;
    m.separator = it.value("separator", false);
    // A separator keeps only its flag; text, id and submenu are not even read.
    if (!m.separator) {
      m.text = it.value("text", "");
      if (it.contains("checked") && it["checked"].is_boolean()) m.checked = it["checked"].get<bool>();
      m.enabled = it.value("enabled", true);
      if (it.contains("items") && it["items"].is_array()) m.items = menu_items(it["items"]);
      // The id is what the menu's reply returns, so it has to be text: "open" stays as it is, the
      // number 7 becomes "7", and an item without an id answers with its text.
      m.id = it.contains("id") ? (it["id"].is_string() ? it["id"].get<std::string>() : it["id"].dump()) : m.text;
    }
    out.push_back(std::move(m));
  }
  return out;
}

// The window operations: queries answer from the mirror, actions answer null.
void window_operation(Framework& fw, const std::string& op, const std::string& name, const std::string& label,
                      const json& args, const PageReply& reply) {
  // This query and the monitor queries come before the window lookup, so they answer even when the
  // label names no window.
  if (name == "get_all_windows") {
    reply(true, json(fw.labels()).dump());
    return;
  }
  if (name == "available_monitors" || name == "primary_monitor" || name == "current_monitor") {
    json list = json::array();
    for (const auto& m : fw.monitors()) list.push_back(monitor_json(m));
    // Primary and current monitor are both the first in the list. With no monitor they answer
    // null, while available_monitors answers an empty array.
    reply(true, name == "available_monitors" ? list.dump() : (list.empty() ? "null" : list[0].dump()));
    return;
  }
  const auto info = fw.window(label);
  if (!info) {
    reply(false, json("nie ma okna " + label).dump());
    return;
  }
  if (name == "start_dragging") {
    // Answered when the drag is over (the button is up and the window manager's move has ended),
    // so the page knows that the moves it heard meanwhile came from the drag.
    std::optional<std::pair<int, int>> from;
    // The starting point counts only when both coordinates are integers; with one missing, or a
    // value such as 12.5, the drag starts without it.
    if (args.contains("x") && args["x"].is_number_integer() && args.contains("y") && args["y"].is_number_integer())
      from = std::make_pair(args["x"].get<int>(), args["y"].get<int>());
    // The callback holds its own copy of reply, since the referenced one belongs to a call that
    // may have returned long before the drag ends.
    fw.start_dragging(label, from, [reply] { reply(true, "null"); });
    return;
  }
  struct Flag {
    const char* name;
    bool WindowInfo::*field;
  };
  // Each yes-or-no query is paired with the field that answers it, so a new one of this kind needs
  // only a row here.
  static const Flag kFlags[] = {
      {"is_visible", &WindowInfo::visible},     {"is_minimized", &WindowInfo::minimized},
      {"is_maximized", &WindowInfo::maximized}, {"is_fullscreen", &WindowInfo::fullscreen},
      {"is_decorated", &WindowInfo::decorated}, {"is_resizable", &WindowInfo::resizable},
  };
  for (const auto& f : kFlags)
    if (name == f.name) {
      reply(true, json((*info).*f.field).dump());
      return;
    }
  if (name == "is_focused") {
    // The window the user drags by its title bar has the focus, although the window manager,
    // which holds the keyboard while it moves the window, reports it only after.
    reply(true, json(info->focused || fw.dragged(label)).dump());
    return;
  }
  if (name == "outer_position" || name == "inner_position") {
    reply(true, json{{"x", info->x}, {"y", info->y}}.dump());
    return;
  }
  // The outer size comes from the window's outer fields, the inner size from its plain width and
  // height; the position above is the same for both names.
  if (name == "outer_size" || name == "inner_size") {
    const bool outer = name == "outer_size";
    reply(true, json{{"width", outer ? info->outer_width : info->width},
                     {"height", outer ? info->outer_height : info->height}}
                    .dump());
    return;
  }
  if (name == "scale_factor") {
    reply(true, json(info->scale).dump());
    return;
  }
  if (name == "title") {
    reply(true, json(fw.title(label)).dump());
    return;
  }
  // The actions share the null reply after the chain. The unknown operation returns inside its
  // branch, or it would be answered twice.
  if (name == "minimize") fw.minimize(label);
  else if (name == "toggle_maximize" || name == "internal_toggle_maximize") fw.toggle_maximize(label);
  // The page's own close: the backend's close handling runs first, like a native close.
  else if (name == "close") fw.close_from_page(label);
  else if (name == "hide") fw.hide(label);
  else if (name == "set_position") fw.set_position(label, args.value("x", 0), args.value("y", 0));
  else if (name == "set_fullscreen") fw.set_fullscreen(label, args.value("value", false));
  else {
    reply(false, json("nieobsługiwana operacja: " + op).dump());
    return;
  }
  reply(true, "null");
}

// Without a target the event is relayed with nullopt. The pages are served before the program's
// own handler, which is optional; a missing payload travels as the text null.
void relay_event(Framework& fw, const std::string& caller, const json& args,
                 const std::optional<std::string>& target) {
  const std::string event = args.value("event", "");
  const std::string payload = args.contains("payload") ? args["payload"].dump() : "null";
  fw.relay_page_event(caller, target, event, payload);
  if (fw.on_page_event) fw.on_page_event(caller, event, payload);
}

// Filters that are not objects and extensions that are not text are skipped, but a title or flag
// of the wrong type throws and fails the whole request before a dialog opens.
OpenDialogOptions dialog_options(const std::string& caller, const json& args) {
  OpenDialogOptions o;
  o.parent_label = caller;
  o.title = args.value("title", "");
  o.directory = args.value("directory", false);
  o.multiple = args.value("multiple", false);
  if (args.contains("filters") && args["filters"].is_array())
    for (const auto& f : args["filters"]) {
      if (!f.is_object()) continue;
      DialogFilter df;
      df.name = f.value("name", "");
      if (f.contains("extensions") && f["extensions"].is_array())
        for (const auto& e : f["extensions"])
          if (e.is_string()) df.extensions.push_back(e.get<std::string>());
      o.filters.push_back(df);
    }
  return o;
}

// The page's log levels: 5 and above error, 4 warning, anything else information.
void log_from_page(const std::string& caller, const json& args) {
  // Each field is tested before it is read, so a malformed log request does not throw: a missing
  // level counts as 3, information, and a missing message as empty text.
  const int level = args.contains("level") && args["level"].is_number_integer() ? args["level"].get<int>() : 3;
  std::string message = args.contains("message") && args["message"].is_string() ? args["message"].get<std::string>() : "";
  if (args.contains("location") && args["location"].is_string())
    message = args["location"].get<std::string>() + ": " + message;
  const log::Level l = level >= 5 ? log::Level::Error : level == 4 ? log::Level::Warn : log::Level::Info;
  log::write(l, "webview:" + caller, message);
}

}  // namespace

// Text that does not parse, arguments that are not an object and a label that is not text all fall
// back to the caller.
std::string operation_label(const std::string& caller, const std::string& args_json) {
  json args = json::parse(args_json, nullptr, false);
  if (args.is_object() && args.contains("label") && args["label"].is_string()) return args["label"].get<std::string>();
  return caller;
}

namespace {

void answer_allowed(Framework& fw, const PageSite& site, const std::string& caller, const std::string& op,
                    const std::string& args_json, const PageReply& reply) {
  json args = json::parse(args_json, nullptr, false);
  // Looking up a value with a default throws on anything but an object, so null or broken
  // arguments become an empty object and the defaults apply.
  if (!args.is_object()) args = json::object();
  const std::string area_window = "plugin:window|";
  // A prefix test: rfind from position 0 can match only at the start. "plugin:window|title" leaves
  // "title" for window_operation.
  if (op.rfind(area_window, 0) == 0) {
    window_operation(fw, op, op.substr(area_window.size()), operation_label(caller, args_json), args, reply);
    return;
  }
  if (op == "plugin:app|version") {
    reply(true, json(site.version).dump());
  } else if (op == "plugin:app|name") {
    reply(true, json(site.app_name).dump());
  } else if (op == "plugin:event|emit") {
    relay_event(fw, caller, args, std::nullopt);
    reply(true, "null");
  } else if (op == "plugin:event|emit_to") {
    // A missing target becomes empty text, which differs from the nullopt that emit passes.
    relay_event(fw, caller, args, args.value("target", ""));
    reply(true, "null");
  } else if (op == "plugin:dialog|open") {
    // The reply is captured by value because the dialog may answer after this call has returned.
    // No paths, as opposed to an empty list, is answered with null.
    fw.open_dialog(dialog_options(caller, args), [reply](std::optional<std::vector<std::string>> paths) {
      reply(true, paths ? json(*paths).dump() : "null");
    });
  } else if (op == "plugin:log|log") {
    log_from_page(caller, args);
    reply(true, "null");
  } else if (op == "plugin:menu|popup") {
    fw.popup_menu(caller, menu_items(args.value("items", json::array())), args.value("x", 0), args.value("y", 0),
                  [reply](std::optional<std::string> id) { reply(true, id ? json(*id).dump() : "null"); });
  } else {
    reply(false, json("nieobsługiwana operacja: " + op).dump());
  }
}

}  // namespace

void answer_page_operation(Framework& fw, const PageSite& site, const std::string& caller, const std::string& op,
                           const std::string& args_json, PageReply reply) {
  // A site without a gate refuses everything. The grant looked up is the caller's, even when
  // "label" names another window, and it is checked before the arguments are parsed.
  if (!site.gate || !site.gate(caller, op)) {
    reply(false, json("operacja niedozwolona: " + op).dump());
    return;
  }
  // An argument of the wrong type (a text where a number belongs) is the page's mistake: it gets
  // an answer, and the event loop goes on. Every operation answers only after its arguments are read.
  try {
    // For set_position with x given as "12", reading x throws before the framework is called, so
    // the handler below sends the only reply.
    answer_allowed(fw, site, caller, op, args_json, reply);
  } catch (const json::exception&) {
    reply(false, json("nieprawidłowe argumenty operacji: " + op).dump());
  }
}

}  // namespace nuvra::platform
