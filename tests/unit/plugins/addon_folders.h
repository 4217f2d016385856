/*
 * Builds program and pack folders on disk from Json manifests that a test may alter first, so that
 * valid and broken add-ons come from the same helpers.
 */
#pragma once
// Add-on folders written at test time.
#include <filesystem>
#include <fstream>
#include <string>

#include "common/json.h"
#include "plugins/installed.h"

namespace nuvra::testing {

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary) << text;
}

inline Json program_manifest(const std::string& id, const std::string& version = "1.0") {
  return Json{{"id", id}, {"name", "Program " + id}, {"version", version}, {"api", 1},
              {"platform", plugins::platform_key()}, {"executable", "bin/run"}};
}

inline Json pack_manifest(const std::string& id, const std::string& version = "1.0") {
  return Json{{"id", id}, {"name", "Pack " + id}, {"version", version}, {"api", 1}, {"platform", "any"}, {"kind", "visuals"}};
}

// The presets can be any Json, and the id is separate from the manifest's, so the two files can be
// made to disagree.
inline Json pack_file(const std::string& id, Json presets = Json::array()) {
  return Json{{"id", id}, {"presets", std::move(presets)}};
}

// A program add-on: plugin.json and its program.
inline void make_program(const std::filesystem::path& folder, const Json& manifest) {
  write_text(folder / "plugin.json", manifest.dump());
  // The script gets no execute permission here; it is enough for lookups, but not for running it.
  write_text(folder / "bin" / "run", "#!/bin/sh\nexit 0\n");
}

inline void make_pack(const std::filesystem::path& folder, const Json& manifest, const Json& visuals) {
  write_text(folder / "plugin.json", manifest.dump());
  write_text(folder / "visuals.json", visuals.dump());
}

}  // namespace nuvra::testing
