/*
 * Small rules shared by the library code: reading list ids, filtering favourites and web items,
 * naming lists and turning remote tracks into queue entries. They work on their arguments alone
 * and take no lock.
 */
#include "library/list_helpers.h"

#include "common/plus_decimal.h"

#include <algorithm>
#include <limits>

#include "library/tree.h"
#include "tags/files/text.h"

namespace nuvra {

std::optional<std::uint64_t> parse_list_id(std::string_view text) { return plus_decimal(text); }

void prune_list_favorites(std::vector<Favorite>& favorites, const std::vector<Node>& nodes) {
  std::erase_if(favorites, [&](const Favorite& f) {
    if (f.source != FavoriteSource::Local) return false;
    auto id = parse_list_id(f.id);
    // An id that cannot be read names no list, so its favourite goes too.
    return !id || !find_node(nodes, *id);
  });
}

void keep_web_items(std::vector<RemoteTrack>& items) {
  std::erase_if(items, [](const RemoteTrack& t) { return !is_web_address(t.url); });
}

std::vector<Entry> remote_tracks_to_entries(std::vector<RemoteTrack> items) {
  std::vector<Entry> out;
  for (auto& t : items) {
    if (!is_web_address(t.url)) continue;
    Entry e;
    e.path = std::move(t.url);
    // Subtitle "A" and title "B" give "A — B".
    e.title = t.subtitle.empty() ? std::move(t.title) : t.subtitle + " \u2014 " + t.title;
    e.duration = t.duration;
    e.source = EntrySource::Stream;
    out.push_back(std::move(e));
  }
  return out;
}

std::string list_name(const std::string& typed, std::uint64_t id) {
  // Trimming before the cut keeps leading blanks from using up the 60 characters.
  std::string trimmed = trim_unicode(typed);
  if (trimmed.empty()) return "Lista " + std::to_string(id);
  return truncate_chars(trimmed, 60);
}

}  // namespace nuvra
