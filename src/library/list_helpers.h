#pragma once
// Small list transformations shared by the library and the loading of remote lists. None takes a
// lock or fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"  // truncate_chars, used beside these
#include "library/records/favorite.h"
#include "library/records/node.h"
#include "playlist/records/entry.h"
#include "playlist/records/remote_track.h"

namespace nuvra {

// A list id as a "local" favourite writes it: an optional single "+", then only the digits 0-9,
// within 64 bits. Anything else (a sign alone, "-", a blank, overflow) is none.
std::optional<std::uint64_t> parse_list_id(std::string_view text);

// Drops, in place, every "local" favourite whose id is not a list id or names no list of the tree.
void prune_list_favorites(std::vector<Favorite>& favorites, const std::vector<Node>& nodes);

// Drops, in place, every item whose url is not a web address.
void keep_web_items(std::vector<RemoteTrack>& items);

// Stream entries from the items with a web address, in order: the title is "subtitle — title"
// when the subtitle is not empty (it is not trimmed), the title alone otherwise.
std::vector<Entry> remote_tracks_to_entries(std::vector<RemoteTrack> items);

// The name a list is stored under: trimmed, its first 60 characters; "Lista <id>" when nothing
// remains.
std::string list_name(const std::string& typed, std::uint64_t id);

}  // namespace nuvra
