/*
 * Keeps a list of visualisation kinds in a JSON file and no copy in memory. Recording a kind reads
 * the file, adds the kind if absent and replaces the file as a whole. Reading turns every failure
 * into an empty list, so the next record starts a fresh one. The read and the write share no lock,
 * which relies on there being one writer.
 */
#include "settings/hung_visuals.h"

#include <algorithm>
#include <filesystem>

#include "common/atomic_file.h"
#include "common/json_writer.h"
#include "common/strict_json.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace nuvra {
namespace {
constexpr const char* kVersion = "1.1.0";
}

std::optional<std::string> hung_visuals_path() {
  auto dir = paths::roaming_dir();
  if (!dir) return std::nullopt;
  return *dir + "/hung-visuals.json";
}

std::vector<std::string> read_hung_visuals() {
  auto path = hung_visuals_path();
  if (!path) return {};
  auto text = read_file(*path);
  if (!text) return {};
  auto doc = parse_strict_json(*text);
  if (!doc || !doc->is_object()) return {};
  auto version = doc->find("version");
  if (version == doc->end() || !version->is_string() || version->get<std::string>() != kVersion)
    return {};
  auto kinds = doc->find("kinds");
  if (kinds == doc->end() || !kinds->is_array()) return {};
  std::vector<std::string> out;
  // Entries that are not text are passed over and the rest kept: ["a", 3, "b"] gives a and b.
  for (const auto& k : *kinds)
    if (k.is_string()) out.push_back(k.get<std::string>());
  return out;
}

void record_hung_visual(const std::string& kind) {
  auto kinds = read_hung_visuals();
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  auto path = hung_visuals_path();
  if (!path) return;
  // A folder that could not be made shows up as a failed write below, which is logged.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ignored);
  Json doc = Json::object();
  doc["kinds"] = kinds;
  doc["version"] = kVersion;
  auto text = write_json(doc, JsonStyle::Compact);
  // Written whole or not at all: a damaged list would silently forget every hung kind.
  Result<void> written = text ? write_atomic(*path, *text) : Result<void>(text.take_error());
  if (!written)
    log::warn("nuvra_lib::state",
              "nie mogę zapisać listy zawieszonych wizualizacji: " + written.error());
}

}  // namespace nuvra
