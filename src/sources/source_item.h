#pragma once
// One result of a catalogue search or one track of a loaded catalogue list. A container (a list,
// album, collection or feed) has `url` "" and is opened with source_load; a playable item becomes
// a RemoteTrack by dropping `id` and `container`.
#include <string>
#include <vector>

#include "common/json.h"
#include "playlist/records/remote_track.h"

namespace nuvra::sources {

struct SourceItem {
  std::string id;
  std::string title;
  std::string subtitle;
  std::string url;
  double duration = 0;  // seconds; every search result has 0
  bool container = false;

  bool operator==(const SourceItem&) const = default;
};

// {"id", "title", "subtitle", "url", "duration", "container"}, in that order.
Json to_json(const SourceItem& item);
Json to_json(const std::vector<SourceItem>& items);

RemoteTrack to_remote_track(const SourceItem& item);
std::vector<RemoteTrack> to_remote_tracks(const std::vector<SourceItem>& items);

}  // namespace nuvra::sources
