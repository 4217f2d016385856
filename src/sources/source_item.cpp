/*
 * Turns catalogue results into JSON objects for an answer or into RemoteTrack values. The list
 * forms apply the single-item forms in order, so positions match the input and an empty list gives
 * an empty array or vector.
 */
#include "sources/source_item.h"

#include "playlist/records/entry.h"

namespace nuvra::sources {

Json to_json(const SourceItem& item) {
  Json j = Json::object();
  j["id"] = item.id;
  j["title"] = item.title;
  j["subtitle"] = item.subtitle;
  j["url"] = item.url;
  j["duration"] = seconds_json(item.duration);
  j["container"] = item.container;
  return j;
}

Json to_json(const std::vector<SourceItem>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

// The fields are positional, so their order must match RemoteTrack's declaration.
RemoteTrack to_remote_track(const SourceItem& item) {
  return RemoteTrack{item.title, item.subtitle, item.url, item.duration};
}

std::vector<RemoteTrack> to_remote_tracks(const std::vector<SourceItem>& items) {
  std::vector<RemoteTrack> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(to_remote_track(item));
  return out;
}

}  // namespace nuvra::sources
