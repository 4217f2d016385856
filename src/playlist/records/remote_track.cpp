/*
 * Writes a RemoteTrack as JSON and reads it back; reading gives the shared record decoder the
 * field names with references into a local track, and passes a failure on unchanged.
 */
#include "playlist/records/remote_track.h"

#include "playlist/records/entry.h"

namespace nuvra {

Json to_json(const RemoteTrack& t) {
  Json j = Json::object();
  j["title"] = t.title;
  j["subtitle"] = t.subtitle;
  j["url"] = t.url;
  j["duration"] = seconds_json(t.duration);
  return j;
}

Result<RemoteTrack> JsonDecode<RemoteTrack>::decode(const Json& v) {
  RemoteTrack t;
  std::vector<RecordField> fields{
      required_field("title", t.title),
      required_field("subtitle", t.subtitle),
      required_field("url", t.url),
      required_field("duration", t.duration),
  };
  if (auto r = decode_record(v, "struct RemoteTrack", fields); !r) return r.take_error();
  return t;
}

bool is_web_address(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace nuvra
