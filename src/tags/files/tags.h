#pragma once
// The six descriptive fields of an audio file, as the tag editor, the queue captions and the lyrics
// lookup see them. An empty string means the file has no such value.
#include <string>

#include "app/core/decode.h"
#include "common/json.h"
#include "common/result.h"

namespace nuvra {

struct Tags {
  std::string artist;
  std::string title;
  std::string album;
  std::string year;
  std::string genre;
  std::string track;

  bool operator==(const Tags&) const = default;
};

// {"artist", "title", "album", "year", "genre", "track"} in this order.
Json to_json(const Tags& t);

// Every key may be left out (an empty string); a present key must hold a string, null included.
template <>
struct JsonDecode<Tags> {
  static Result<Tags> decode(const Json& v);
};

}  // namespace nuvra
