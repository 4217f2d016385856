#pragma once
// Add-on links of the program's scheme: "nuvra://plugin/install?id=<id>", offered by the
// catalogue's web page and handed over by the system.
#include <string>

#include "common/result.h"

namespace nuvra::plugins {

// The add-on id of the link. Errors, in the order checked: "nieprawidłowy link Nuvra" (not a
// URL), "nieznane polecenie w linku Nuvra" (scheme, host or path not nuvra, plugin, /install),
// "link nie zawiera nazwy dodatku" (no query key "id"), "nieprawidłowa nazwa dodatku" (the first
// "id" value is not 1 to 64 of "a"–"z", "0"–"9", "-"). The query is read as a form: "&" between
// pairs, "+" a space, percent escapes decoded; later "id" keys and other keys are ignored.
Result<std::string> parse_plugin_link(const std::string& link);

}  // namespace nuvra::plugins
