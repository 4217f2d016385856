/*
 * Converts the remembered window geometry to and from JSON objects. Writing fills an object key by
 * key; reading lists the required fields, bound to a local record, and returns that record only
 * when decoding succeeds. The two sized records share one template pair, and every decoder goes
 * through decode_named so that a failure tells which record was refused.
 */
#include "windows/records/layouts.h"

#include <string>

namespace nuvra {

namespace {

// decode_record names the record only for a wrong value type; the state file's log line must say
// which record was refused in every case.
Result<void> decode_named(const Json& v, const char* struct_name,
                          const std::vector<RecordField>& fields) {
  auto r = decode_record(v, struct_name, fields);
  if (r.ok()) return r;
  const std::string& msg = r.error();
  // A message that already holds the name passes unchanged, so the name is not repeated; otherwise
  // "M" becomes "M in struct Offset".
  if (msg.find(struct_name) != std::string::npos) return r;
  return fail(msg + " in " + struct_name);
}

// Works for the playlist and library records because their members have the same names. A field
// added here must be added to decode_sized as well, or it is written and never read back.
template <class L>
Json sized_to_json(const L& l) {
  Json j = Json::object();
  j["dx"] = l.dx;
  j["dy"] = l.dy;
  j["width"] = l.width;
  j["height"] = l.height;
  j["visible"] = l.visible;
  return j;
}

template <class L>
Result<L> decode_sized(const Json& v, const char* struct_name) {
  L l;
  // The fields refer to members of the local record, which therefore has to be declared first and
  // stay alive through the decoding. All are required, so adding one makes state files written
  // without it fail to decode.
  std::vector<RecordField> fields{
      required_field("dx", l.dx),       required_field("dy", l.dy),
      required_field("width", l.width), required_field("height", l.height),
      required_field("visible", l.visible),
  };
  // On failure the partly filled record is dropped and only the error leaves.
  if (auto r = decode_named(v, struct_name, fields); !r) return r.take_error();
  return l;
}

}  // namespace

Json to_json(const MainLayout& l) {
  Json j = Json::object();
  j["x"] = l.x;
  j["y"] = l.y;
  return j;
}

Json to_json(const PlaylistLayout& l) { return sized_to_json(l); }
Json to_json(const LibraryLayout& l) { return sized_to_json(l); }

Json to_json(const Offset& o) {
  Json j = Json::object();
  j["dx"] = o.dx;
  j["dy"] = o.dy;
  return j;
}

// The main window has no offset, size or visible flag, so it needs its own field list.
Result<MainLayout> JsonDecode<MainLayout>::decode(const Json& v) {
  MainLayout l;
  std::vector<RecordField> fields{required_field("x", l.x), required_field("y", l.y)};
  if (auto r = decode_named(v, "struct MainLayout", fields); !r) return r.take_error();
  return l;
}

Result<PlaylistLayout> JsonDecode<PlaylistLayout>::decode(const Json& v) {
  return decode_sized<PlaylistLayout>(v, "struct PlaylistLayout");
}

// Differs from the playlist decoder only in the record type and the name passed for errors.
Result<LibraryLayout> JsonDecode<LibraryLayout>::decode(const Json& v) {
  return decode_sized<LibraryLayout>(v, "struct LibraryLayout");
}

Result<Offset> JsonDecode<Offset>::decode(const Json& v) {
  Offset o;
  std::vector<RecordField> fields{required_field("dx", o.dx), required_field("dy", o.dy)};
  if (auto r = decode_named(v, "struct Offset", fields); !r) return r.take_error();
  return o;
}

}  // namespace nuvra
