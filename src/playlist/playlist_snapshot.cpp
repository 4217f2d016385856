#include "playlist/playlist_snapshot.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "common/json_writer.h"

namespace nuvra {

PlaylistCurrent current_of(const PlaylistSnapshot& s) {
  PlaylistCurrent c;
  c.current = s.current;
  if (s.current && *s.current < s.entries.size()) c.path = s.entries[*s.current].path;
  return c;
}

Json to_json(const PlaylistSnapshot& s) {
  Json entries = Json::array();
  for (const auto& e : s.entries) entries.push_back(to_json(e));
  Json j = Json::object();
  j["entries"] = std::move(entries);
  j["current"] = s.current ? Json(static_cast<std::uint64_t>(*s.current)) : Json(nullptr);
  j["name"] = s.name ? Json(*s.name) : Json(nullptr);
  return j;
}

namespace {

constexpr std::string_view kEntriesOpen = "{\"entries\":[";

std::size_t text_size(const std::vector<Entry>& entries, std::size_t from) {
  std::size_t size = 0;
  for (std::size_t i = from; i < entries.size(); ++i) size += entries[i].path.size() + entries[i].title.size() + 64;
  return size;
}

// Appends entries[from..] to a text that holds entries[..from) after the opening bracket.
Result<void> append_entry_texts(std::string& out, const std::vector<Entry>& entries, std::size_t from) {
  for (std::size_t i = from; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    if (!append_compact_json(out, entries[i])) return fail("niepoprawny UTF-8 w pozycji listy");
  }
  return {};
}

// Closes the entries' array and writes the rest of the snapshot.
Result<void> append_tail(std::string& out, const PlaylistSnapshot& s) {
  out += "],\"current\":";
  out += s.current ? std::to_string(*s.current) : "null";
  out += ",\"name\":";
  if (!s.name)
    out += "null";
  else if (!append_json_string(out, *s.name))
    return fail("niepoprawny UTF-8 w nazwie listy");
  out += '}';
  return {};
}

}  // namespace

Result<std::string> to_json_text(const PlaylistSnapshot& s) {
  std::string out;
  out.reserve(48 + text_size(s.entries, 0));
  out += kEntriesOpen;
  if (auto r = append_entry_texts(out, s.entries, 0); !r) return r.take_error();
  if (auto r = append_tail(out, s); !r) return r.take_error();
  return out;
}

Result<std::string> GrowingSnapshotText::text(PlaylistSnapshot s) {
  const bool grows = s.entries.size() >= last_.entries.size() && !entries_.empty() &&
                     std::equal(last_.entries.begin(), last_.entries.end(), s.entries.begin());
  const std::size_t from = grows ? last_.entries.size() : 0;
  if (!grows) entries_.assign(kEntriesOpen);
  entries_.reserve(entries_.size() + text_size(s.entries, from));
  if (auto r = append_entry_texts(entries_, s.entries, from); !r) {
    entries_.clear();
    last_ = PlaylistSnapshot{};
    return r.take_error();
  }
  // Each text is a little longer than the one before, which the windows let go of meanwhile. The
  // allocator maps a block that size from the system afresh each time (its threshold for that
  // follows the largest block freed), and each of its pages is faulted in: with the room rounded up
  // to a power of two, the freed block of the same size serves the next texts instead.
  std::string out;
  out.reserve(std::bit_ceil(entries_.size() + 48 + (s.name ? s.name->size() : 0)));
  out += entries_;
  auto tail = append_tail(out, s);
  last_ = std::move(s);
  if (!tail) return tail.take_error();
  return out;
}

Json to_json(const PlaylistCurrent& c) {
  Json j = Json::object();
  j["current"] = c.current ? Json(static_cast<std::uint64_t>(*c.current)) : Json(nullptr);
  j["path"] = c.path ? Json(*c.path) : Json(nullptr);
  return j;
}

}  // namespace nuvra
