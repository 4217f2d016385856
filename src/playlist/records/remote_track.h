#pragma once
// A playable internet item (a catalogue track or a radio station) as the queue loader, the
// favourites and the state file keep it. Shared by the internet sources, the library and the queue.
#include <string>

#include "app/core/decode.h"
#include "common/json.h"
#include "common/result.h"

namespace nuvra {

struct RemoteTrack {
  std::string title;
  std::string subtitle;  // artist, uploader or station details; may be empty
  std::string url;       // what the audio engine opens
  double duration = 0;   // seconds; 0 when the catalogue gives none

  bool operator==(const RemoteTrack&) const = default;
};

// {"title", "subtitle", "url", "duration"}; a duration that is not finite is written as null.
Json to_json(const RemoteTrack& t);

// Object with all four keys (others ignored) or an array of exactly four values; `duration` must
// be a number.
template <>
struct JsonDecode<RemoteTrack> {
  static Result<RemoteTrack> decode(const Json& v);
};

// True when the text begins with "http://" or "https://", byte for byte.
bool is_web_address(const std::string& url);

}  // namespace nuvra
