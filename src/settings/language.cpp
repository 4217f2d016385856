/*
 * Maps any text onto a known interface code and picks between Polish and English wording by the
 * current language.
 */
#include "settings/language.h"

#include "app/core/app.h"
#include "settings/settings.h"

namespace nuvra {
namespace {
constexpr const char* kLanguages[] = {"pl", "en", "de", "es", "fr", "ja", "ko",
                                      "id", "vi", "hi", "szl", "pt-BR", "zh-TW"};
}

std::string normalize_language(std::string_view code) {
  // Case and region count: "en-US" matches nothing and becomes "pl", while "pt-BR" stays as it is.
  for (const char* l : kLanguages)
    if (code == l) return l;
  return "pl";
}

std::string current_language(App& app) {
  Settings* s = app.try_state<Settings>();
  return s ? s->lang() : "pl";
}

std::string localized(App& app, std::string_view polish, std::string_view english) {
  const std::string lang = current_language(app);
  return std::string(lang == "pl" || lang == "szl" ? polish : english);
}

}  // namespace nuvra
