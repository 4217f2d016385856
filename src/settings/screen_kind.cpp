/*
 * Checks the form of kind names and reads the current kind from the shared settings.
 */
#include "settings/screen_kind.h"

#include "app/core/app.h"
#include "settings/settings.h"

namespace nuvra {

bool is_valid_screen_kind(std::string_view kind) {
  if (kind.empty() || kind.size() > 64) return false;
  // Bytes of 128 and above fail every range, so accented letters are refused.
  for (unsigned char c : kind) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string current_screen_kind(App& app) {
  Settings* s = app.try_state<Settings>();
  return s ? s->screen() : "random";
}

}  // namespace nuvra
