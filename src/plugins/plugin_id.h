#pragma once
// The add-on id: 1 to 64 bytes of "a"–"z", "0"–"9" and "-". It names the add-on's folder and is
// part of the catalogue address, so every entry point checks it before touching disk or network.
#include <string_view>

namespace nuvra::plugins {

inline bool valid_plugin_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace nuvra::plugins
