/*
 * Converts Tags to JSON and back; decoding fills a local Tags field by field and hands it out only
 * when the whole record was accepted.
 */
#include "tags/files/tags.h"

namespace nuvra {

Json to_json(const Tags& t) {
  return Json{{"artist", t.artist}, {"title", t.title}, {"album", t.album},
              {"year", t.year},     {"genre", t.genre}, {"track", t.track}};
}

namespace {
// A field that may be absent but, when present, must be a string: null is not "absent" here.
RecordField text_field(const char* key, std::string& out) {
  // The callback keeps a reference to the caller's string, so the field must not outlive the Tags
  // it fills.
  return RecordField{key, true, [&out](const Json* v) -> Result<void> {
                       // A null pointer means the key is missing; a JSON null arrives as a value
                       // and goes on to the string decoder.
                       if (!v) {
                         out.clear();
                         return {};
                       }
                       auto r = JsonDecode<std::string>::decode(*v);
                       if (!r) return r.take_error();
                       out = std::move(r).value();
                       return {};
                     }};
}
}  // namespace

Result<Tags> JsonDecode<Tags>::decode(const Json& v) {
  Tags t;
  auto r = decode_record(v, "struct Tags",
                         {text_field("artist", t.artist), text_field("title", t.title),
                          text_field("album", t.album), text_field("year", t.year),
                          text_field("genre", t.genre), text_field("track", t.track)});
  if (!r) return r.take_error();
  return t;
}

}  // namespace nuvra
