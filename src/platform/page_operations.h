#pragma once
// The operations a page asks of the framework itself rather than of the program: its windows
// ("plugin:window|…"), the application's name and version, events between pages, the open dialog,
// the log and context menus. One table, answered over any Framework through its public operations,
// so the GTK windows and the unit tests' fake framework answer alike; the toolkit keeps only the
// primitives (drags, menus, delivery of events to pages).
//
// Every operation passes the grant table first: a page may use only what its window is granted.
#include <functional>
#include <string>

#include "platform/framework.h"

namespace nuvra::platform {

// Whether the window `label` may use `operation`.
using OperationGate = std::function<bool(const std::string& label, const std::string& operation)>;

struct PageSite {
  OperationGate gate;
  std::string app_name = "Nuvra";
  std::string version;
};

using PageReply = std::function<void(bool ok, const std::string& json)>;

// Answers one operation of the page in window `caller` exactly once. `args_json` is the message's
// argument object; its "label" names another window to act on. [main]
void answer_page_operation(Framework& fw, const PageSite& site, const std::string& caller,
                           const std::string& op, const std::string& args_json, PageReply reply);

// The window an operation acts on: the arguments' "label", else the caller.
std::string operation_label(const std::string& caller, const std::string& args_json);

}  // namespace nuvra::platform
