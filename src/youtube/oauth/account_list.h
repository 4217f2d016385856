#pragma once
// One remote list of an account service (a YouTube or Spotify playlist, liked videos or songs),
// as both account files store it and both statuses carry it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace nuvra::oauth {

struct List {
  std::string id;
  std::string title;
  std::uint64_t count = 0;  // items; 0 when the service gave no number
  bool operator==(const List&) const = default;
};

// {"id", "title", "count"} in this order.
Json to_json(const List& list);

// All three keys required, of their types; `index` names the element in the error.
Result<List> read_list(const Json& value, std::size_t index);

// The elements of an array of lists, each id once (its first occurrence stays); an error for
// anything else or any element that is no list.
Result<std::vector<List>> read_lists(const Json& value, const char* key);

// Drops every list whose id came before, keeping the order: a service that shifts its pages while
// they are read can hand out a list twice, and every window keys the lists by their id.
void drop_repeated_ids(std::vector<List>& lists);
Json to_json(const std::vector<List>& lists);

}  // namespace nuvra::oauth
