#include "app/deep_links.h"

#include <glib.h>

#include <filesystem>

#include "common/json.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace nuvra {

std::optional<std::string> link_text(const std::string& url) {
  // A link is text: bytes that are not UTF-8 (a terminal or a launcher may pass them on as they
  // came) make no valid address, and the link is not taken, as any other that does not parse.
  // Percent escapes stay as written: what they stand for (even a NUL byte) is for the installer
  // that reads the link to refuse, with a reason it logs.
  if (!g_utf8_validate(url.data(), static_cast<gssize>(url.size()), nullptr)) return std::nullopt;
  if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_ENCODED, nullptr)) return std::nullopt;
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string out = url;
  for (size_t i = 0; i < colon; ++i) out[i] = static_cast<char>(g_ascii_tolower(out[i]));
  return out;
}

std::optional<std::string> launch_link(const std::vector<std::string>& argv) {
  if (argv.size() != 2) return std::nullopt;
  auto text = link_text(argv[1]);
  if (!text || text->rfind("nuvra:", 0) != 0) return std::nullopt;
  return text;
}

std::vector<std::string> files_from_arguments(const std::vector<std::string>& argv, const std::string& cwd) {
  std::vector<std::string> out;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (!a.empty() && a[0] == '-') continue;
    if (a.rfind("nuvra://", 0) == 0) continue;
    std::filesystem::path p(a);
    out.push_back(p.is_absolute() ? a : (std::filesystem::path(cwd) / p).string());
  }
  return out;
}

void dispatch_deep_links(App& app, const std::vector<std::string>& links) {
  std::vector<std::string> plugins, skins;
  for (const auto& l : links) (l.rfind("nuvra://plugin/", 0) == 0 ? plugins : skins).push_back(l);
  if (!plugins.empty()) {
    if (auto& spawn = app.port<PluginLinks>().spawn_installer)
      spawn(app, plugins);
    else
      log::warn("nuvra_lib", "instalowanie dodatków nie jest jeszcze dostępne");
  }
  if (!skins.empty()) {
    if (auto& spawn = app.port<SkinLinks>().spawn_installer)
      spawn(app, skins);
    else
      log::warn("nuvra_lib", "instalowanie skórek nie jest jeszcze dostępne");
  }
}

void on_deep_link_event(App& app, const std::string& payload_json) {
  Json payload = Json::parse(payload_json, nullptr, false);
  if (!payload.is_array()) return;
  std::vector<std::string> links;
  for (const auto& v : payload) {
    if (!v.is_string()) return;
    auto text = link_text(v.get<std::string>());
    if (!text) return;
    links.push_back(*text);
  }
  dispatch_deep_links(app, links);
}

void on_second_launch(App& app, const std::vector<std::string>& argv, const std::string& cwd) {
  if (auto link = launch_link(argv)) {
    Json list = Json::array({*link});
    on_deep_link_event(app, list.dump());
  }
  auto files = files_from_arguments(argv, cwd);
  App* handle = &app;
  if (!tasks::spawn_thread("nuvra-add-paths", [handle, files] {
        handle->port<PathAdding>().add(*handle, files);
      })) {
    std::fprintf(stderr, "nie mogę uruchomić wątku\n");
    std::exit(101);
  }
  auto& fw = app.fw();
  if (fw.window("main")) {
    fw.unminimize("main");
    fw.show("main");
    fw.focus("main");
  }
}

}  // namespace nuvra
