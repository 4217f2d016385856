#include "state/persisted.h"

#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/core/decode.h"
#include "common/json_writer.h"
#include "common/strict_json.h"

namespace nuvra {
namespace {

constexpr const char* kRecord = "struct Persisted";
// The keys persisted_to_json writes through the Json form (all but "entries").
constexpr std::size_t kWrittenKeys = 38;

// The record whose reader a value at this place of the file belongs to: `path` holds the keys of
// the enclosing objects from the top (an array element adds no key).
const char* record_at(const std::vector<std::string>& path) {
  if (path.empty()) return kRecord;
  static const std::pair<const char*, const char*> kLayouts[] = {
      {"main", "struct MainLayout"},      {"playlist", "struct PlaylistLayout"},
      {"about", "struct Offset"},         {"shelf", "struct LibraryLayout"},
      {"tube", "struct LibraryLayout"},   {"eq", "struct Offset"},
      {"turntable", "struct Offset"},     {"lyrics", "struct PlaylistLayout"},
      {"youtube_web", "struct LibraryLayout"},
  };
  const std::string& top = path.front();
  for (const auto& [key, record] : kLayouts)
    if (top == key) return record;
  if (top == "library") return "struct Node";
  if (top == "entries") return "struct Entry";
  if (top == "favorites") {
    for (std::size_t i = 1; i < path.size(); ++i)
      if (path[i] == "items") return "struct RemoteTrack";
    return "struct Favorite";
  }
  return kRecord;
}

// The strict reader refuses a key given twice without saying where; this pass over the text finds
// the object that holds the first repeated key and names its record.
const char* record_of_repeated_key(std::string_view text) {
  struct Finder : nlohmann::json_sax<Json> {
    struct Frame {
      bool object;
      std::set<std::string> keys;
      std::string key;  // the key whose value is being read
    };
    std::vector<Frame> frames;
    const char* found = nullptr;

    std::vector<std::string> path_of_innermost() const {
      std::vector<std::string> path;
      // Every enclosing object but the innermost contributes the key under which the next lies.
      for (std::size_t i = 0; i + 1 < frames.size(); ++i)
        if (frames[i].object) path.push_back(frames[i].key);
      return path;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
      frames.push_back({true, {}, {}});
      return true;
    }
    bool key(string_t& k) override {
      Frame& f = frames.back();
      if (!f.keys.insert(k).second) {
        found = record_at(path_of_innermost());
        return false;
      }
      f.key = k;
      return true;
    }
    bool end_object() override {
      frames.pop_back();
      return true;
    }
    bool start_array(std::size_t) override {
      frames.push_back({false, {}, {}});
      return true;
    }
    bool end_array() override {
      frames.pop_back();
      return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
      return false;
    }
  } finder;
  try {
    Json::sax_parse(text.begin(), text.end(), &finder, nlohmann::detail::input_format_t::json, false);
  } catch (...) {
  }
  return finder.found ? finder.found : kRecord;
}

// Puts the key, and the record when the inner reader did not name one, into a field's error.
// `record` is the record whose reader refused: Persisted itself, or the element of a list key.
Error in_key(const char* key, const std::string& why, const char* record = kRecord) {
  std::string msg = "key `" + std::string(key) + "`: " + why;
  if (why.find("struct ") == std::string::npos) msg += std::string(" in ") + record;
  return fail(msg);
}

// A key that may be missing (the default stays) but never null.
template <class T>
RecordField keep_default(const char* key, T& out, const char* record = kRecord) {
  return RecordField{key, true, [&out, key, record](const Json* v) -> Result<void> {
                       if (!v) return {};
                       auto r = JsonDecode<T>::decode(*v);
                       // Not a list at all: Persisted's own field is wrong, not an element.
                       if (!r) return in_key(key, r.error(), v->is_array() ? record : kRecord);
                       out = std::move(*r);
                       return {};
                     }};
}

// The favourites. A station's length was written as null where it was not finite; the track
// reader wants a number, and refusing it would make the whole file unreadable and lose the user's
// library. Such a null is read as 0, a track's "no length given": the favourite is listed with a
// number and opens through the same track reader in playlist_load_streams, and the next save
// writes 0.0.
RecordField favorites_key(std::vector<Favorite>& out) {
  return RecordField{"favorites", true, [&out](const Json* v) -> Result<void> {
                       if (!v) return {};
                       Json copy = *v;
                       if (copy.is_array())
                         for (auto& f : copy) {
                           if (!f.is_object()) continue;
                           auto items = f.find("items");
                           if (items == f.end() || !items->is_array()) continue;
                           for (auto& item : *items) {
                             if (!item.is_object()) continue;
                             auto d = item.find("duration");
                             if (d != item.end() && d->is_null()) *d = 0.0;
                           }
                         }
                       auto r = JsonDecode<std::vector<Favorite>>::decode(copy);
                       if (!r)
                         return in_key("favorites", r.error(),
                                       v->is_array() ? "struct Favorite" : kRecord);
                       out = std::move(*r);
                       return {};
                     }};
}

// A key whose null means the same as a missing key.
template <class T>
RecordField nullable(const char* key, std::optional<T>& out) {
  return RecordField{key, true, [&out, key](const Json* v) -> Result<void> {
                       if (!v || v->is_null()) return {};
                       auto r = JsonDecode<T>::decode(*v);
                       if (!r) return in_key(key, r.error());
                       out = std::move(*r);
                       return {};
                     }};
}

// Any JSON number, to the nearest 32-bit float; beyond the float range it becomes the largest
// float of its sign. An infinity would be written back as null, which no float key takes, so the
// next read would refuse the whole file. The players' own clamps then take the largest float to
// the top of the field's range, where a number that large belongs.
Result<float> to_f32(const Json& v) {
  auto d = JsonDecode<double>::decode(v);
  if (!d) return fail("invalid type: " + describe_json(v) + ", expected f32");
  if (*d > FLT_MAX) return FLT_MAX;
  if (*d < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(*d);
}

RecordField f32_key(const char* key, float& out) {
  return RecordField{key, true, [&out, key](const Json* v) -> Result<void> {
                       if (!v) return {};
                       auto r = to_f32(*v);
                       if (!r) return in_key(key, r.error());
                       out = *r;
                       return {};
                     }};
}

RecordField f32_list_key(const char* key, std::vector<float>& out) {
  return RecordField{key, true, [&out, key](const Json* v) -> Result<void> {
                       if (!v) return {};
                       if (!v->is_array())
                         return in_key(key, "invalid type: " + describe_json(*v) +
                                                ", expected a sequence");
                       std::vector<float> list;
                       for (const auto& e : *v) {
                         auto r = to_f32(e);
                         if (!r) return in_key(key, r.error());
                         list.push_back(*r);
                       }
                       out = std::move(list);
                       return {};
                     }};
}

Json f32_list(const std::vector<float>& v) {
  Json a = Json::array();
  for (float f : v) a.push_back(json_f32(f));
  return a;
}

template <class T>
Json optional_json(const std::optional<T>& v) {
  if (!v) return Json(nullptr);
  if constexpr (std::is_same_v<T, std::string> || std::is_integral_v<T>)
    return Json(*v);
  else
    return to_json(*v);
}

}  // namespace

Persisted default_persisted() {
  Persisted p;
  p.eq_bands.assign(10, 0.0f);
  return p;
}

Result<Persisted> parse_persisted(std::string_view text) {
  auto doc = parse_strict_json(text);
  if (!doc) {
    const char* record = doc.error().find("duplicate") != std::string::npos ? record_of_repeated_key(text) : kRecord;
    return fail(doc.error() + " (" + record + ")");
  }
  Persisted p;
  // In the written order, with the legacy `kind` in its old place: the array form follows it.
  std::vector<RecordField> fields{
      keep_default("entries", p.entries, "struct Entry"),
      nullable("current", p.current),
      f32_key("volume", p.volume),
      f32_key("balance", p.balance),
      keep_default("countdown", p.countdown),
      keep_default("shuffle", p.shuffle),
      keep_default("repeat", p.repeat),
      keep_default("visual", p.visual),
      keep_default("peaks", p.peaks),
      keep_default("echo", p.echo),
      keep_default("falloff", p.falloff),
      nullable("main", p.main),
      nullable("playlist", p.playlist),
      nullable("about", p.about),
      keep_default("library", p.library, "struct Node"),
      favorites_key(p.favorites),
      nullable("active", p.active),
      nullable("shelf", p.shelf),
      nullable("tube", p.tube),
      keep_default("skip_silence", p.skip_silence),
      keep_default("level_match", p.level_match),
      keep_default("crt", p.crt),
      keep_default("vis", p.vis),
      keep_default("kind", p.kind),
      nullable("screen", p.screen),
      keep_default("grip", p.grip),
      keep_default("round", p.round),
      keep_default("lang", p.lang),
      keep_default("eq_on", p.eq_on),
      f32_key("eq_preamp", p.eq_preamp),
      f32_list_key("eq_bands", p.eq_bands),
      f32_list_key("eq_frequencies", p.eq_frequencies),
      f32_list_key("eq_qualities", p.eq_qualities),
      nullable("eq", p.eq),
      keep_default("eq_open", p.eq_open),
      nullable("turntable", p.turntable),
      keep_default("turntable_open", p.turntable_open),
      nullable("lyrics", p.lyrics),
      nullable("youtube_web", p.youtube_web),
      nullable("skin", p.skin),
  };
  if (auto r = decode_record(*doc, kRecord, fields); !r) return r.take_error();
  return p;
}

Result<std::string> persisted_to_json(const Persisted& p) {
  Json j = Json::object();
  // The members are a vector, and a member moves only by a copy of its value: with the room for all
  // of them taken first, the library's lists are not copied again each time the record grows.
  j.get_ref<Json::object_t&>().reserve(kWrittenKeys);
  j["current"] = optional_json(p.current);
  j["volume"] = json_f32(p.volume);
  j["balance"] = json_f32(p.balance);
  j["countdown"] = p.countdown;
  j["shuffle"] = p.shuffle;
  j["repeat"] = p.repeat;
  j["visual"] = p.visual;
  j["peaks"] = p.peaks;
  j["echo"] = p.echo;
  j["falloff"] = p.falloff;
  j["main"] = optional_json(p.main);
  j["playlist"] = optional_json(p.playlist);
  j["about"] = optional_json(p.about);
  j["library"] = to_json(p.library);
  j["favorites"] = to_json(p.favorites);
  j["active"] = optional_json(p.active);
  j["shelf"] = optional_json(p.shelf);
  j["tube"] = optional_json(p.tube);
  j["skip_silence"] = p.skip_silence;
  j["level_match"] = p.level_match;
  j["crt"] = p.crt;
  j["vis"] = p.vis;
  j["screen"] = optional_json(p.screen);
  j["grip"] = p.grip;
  j["round"] = p.round;
  j["lang"] = p.lang;
  j["eq_on"] = p.eq_on;
  j["eq_preamp"] = json_f32(p.eq_preamp);
  j["eq_bands"] = f32_list(p.eq_bands);
  j["eq_frequencies"] = f32_list(p.eq_frequencies);
  j["eq_qualities"] = f32_list(p.eq_qualities);
  j["eq"] = optional_json(p.eq);
  j["eq_open"] = p.eq_open;
  j["turntable"] = optional_json(p.turntable);
  j["turntable_open"] = p.turntable_open;
  j["lyrics"] = optional_json(p.lyrics);
  j["youtube_web"] = optional_json(p.youtube_web);
  j["skin"] = optional_json(p.skin);
  auto rest = write_json(j, JsonStyle::Indented);
  if (!rest) return rest;
  // The queue's entries, the bulk of the file, are written directly as the first member, into a
  // text sized for them at once; the rest follows with its members after its own "{".
  std::size_t size = rest->size() + 32;
  for (const auto& e : p.entries) size += e.path.size() + e.title.size() + 128;
  std::string out;
  out.reserve(size);
  out += "{\n  \"entries\": [";
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    if (i > 0) out += ',';
    append_json_newline(out, 2);
    if (!append_indented_json(out, p.entries[i], 2)) return fail("invalid UTF-8 in a queue entry");
  }
  if (!p.entries.empty()) append_json_newline(out, 1);
  out += "],";
  out.append(*rest, 1);
  return out;
}

StoredLayouts stored_layouts(const Persisted& p) {
  StoredLayouts l;
  l.main = p.main;
  l.playlist = p.playlist;
  l.lyrics = p.lyrics;
  l.shelf = p.shelf;
  l.tube = p.tube;
  l.youtube_web = p.youtube_web;
  l.about = p.about;
  l.eq = p.eq;
  l.turntable = p.turntable;
  l.eq_open = p.eq_open;
  l.turntable_open = p.turntable_open;
  return l;
}

}  // namespace nuvra
