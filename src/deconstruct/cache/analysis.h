#pragma once
// The record of one analysis-cache entry (meta.json, and the add-on's "done" answer) and of one
// stem. Read strictly: one JSON value, unknown keys ignored, a key given twice, a missing
// required key or a wrong type refused; the array form of the values in key order is accepted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace nuvra::deconstruct {

struct StemDef {
  std::string id;    // unique in the entry; a split stem is "<parent id>.<suffix>"
  std::string kind;  // a word of the add-on's vocabulary
  std::optional<std::string> parent;
  std::optional<std::uint32_t> hz;

  bool operator==(const StemDef&) const = default;
};

struct Analysis {
  std::string engine;
  std::string path;
  std::uint32_t sample_rate = 0;
  std::uint64_t frames = 0;
  std::vector<StemDef> stems;
  std::uint64_t created = 0;
  std::uint64_t bytes = 0;
  // The sub-folder of the entry that holds the stem files; empty: the entry folder itself. A
  // single plain name: no separator, not "." or "..".
  std::string generation;

  bool operator==(const Analysis&) const = default;
};

// Reads a parsed value (from meta.json or a "done" event). Error: the reader's reason.
Result<Analysis> analysis_from_json(const Json& v);
// Reads the whole text of meta.json.
Result<Analysis> parse_analysis(std::string_view text);

// The written form: keys in declaration order; a stem's `parent` and `hz` only when set.
Json to_json(const StemDef& s);
Json to_json(const Analysis& a);

}  // namespace nuvra::deconstruct
