/*
 * Guards the two text settings: getters return a copy made under the lock, so no caller keeps a
 * reference into text another thread may replace.
 */
#include "settings/settings.h"

namespace nuvra {

std::string Settings::lang() const {
  std::lock_guard lock(lang_mutex_);
  return lang_;
}
void Settings::set_lang(std::string code) {
  std::lock_guard lock(lang_mutex_);
  lang_ = std::move(code);
}
std::string Settings::screen() const {
  std::lock_guard lock(screen_mutex_);
  return screen_;
}
void Settings::set_screen(std::string kind) {
  std::lock_guard lock(screen_mutex_);
  screen_ = std::move(kind);
}

}  // namespace nuvra
