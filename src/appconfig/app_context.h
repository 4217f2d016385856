#pragma once
// The constant record the framework needs before it creates a window: identity, the main window,
// the link scheme, the grant table and the embedded files.
#include <string>

#include "appconfig/asset_table.h"
#include "platform/framework.h"

namespace nuvra::appconfig {

struct ProgramIdentity {
  std::string name = "Nuvra";
  std::string version = "1.1.0";
  int major = 1, minor = 1, patch = 0;
  std::string description = "Nuvra - odtwarzacz audio";
  std::string package_name = "nuvra";
};

struct AppContext {
  std::string product_name = "Nuvra";
  std::string version = "1.1.0";
  std::string identifier;
  platform::WindowConfig main_window;
  std::string deep_link_scheme = "nuvra";
  ProgramIdentity identity;
  const assets::AssetTable* assets = nullptr;
};

AppContext build_app_context(const assets::AssetTable& table);

}  // namespace nuvra::appconfig
