#include "windows/maker_pages.h"

#include <array>

namespace nuvra {

namespace {

struct MakerPage {
  std::string_view target;
  std::string_view polish;
  std::string_view english;
};

// The same addresses as the frontend's build settings, which serve a page opened outside the program.
constexpr std::array<MakerPage, 7> kMakerPages{{
    {"site", "https://nuvra.app/", "https://nuvra.app/"},
    {"email", "mailto:kontakt@nuvra.app", "mailto:kontakt@nuvra.app"},
    {"terms", "https://nuvra.app/regulamin", "https://nuvra.app/en/terms"},
    {"privacy", "https://nuvra.app/prywatnosc", "https://nuvra.app/en/privacy"},
    {"skins", "https://nuvra.app/skorki", "https://nuvra.app/en/skins"},
    {"visuals", "https://nuvra.app/wizualizacje", "https://nuvra.app/en/visuals"},
    {"addons", "https://nuvra.app/dodatki", "https://nuvra.app/en/addons"},
}};

}  // namespace

std::optional<std::string> maker_page_address(std::string_view target,
                                              const std::optional<std::string>& lang) {
  const bool polish = !lang || *lang == "pl" || *lang == "szl";
  for (const auto& page : kMakerPages)
    if (page.target == target) return std::string(polish ? page.polish : page.english);
  return std::nullopt;
}

Result<void> about_open(App& app, const std::string& target, const std::optional<std::string>& lang) {
  auto address = maker_page_address(target, lang);
  if (!address) return fail("nieznany odnośnik");
  std::string cause;
  if (!app.fw().open_uri(*address, &cause)) return fail("nie mogę otworzyć odnośnika: " + cause);
  return {};
}

Result<void> reveal(App& app, const std::string& path) {
  // The path travels as a file address to the file manager, never through a command line, so a
  // double quote (which a file name here may hold) needs no refusal.
  std::string cause;
  if (!app.fw().reveal_in_file_manager(path, &cause))
    return fail("nie mogę otworzyć Eksploratora: " + cause);
  return {};
}

}  // namespace nuvra
