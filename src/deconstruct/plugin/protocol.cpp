/*
 * Turns a request into one JSON text for the add-on and turns a line of its output back into a
 * typed event. Both directions are strict: a path that is not UTF-8 stops the request with an
 * error, and a line with bad JSON, an unknown event name, a missing field or a wrong type gives no
 * event. For a line, the event name is read first; the fields are then picked by name or by
 * position and converted one by one. No state is kept between calls.
 */
#include "deconstruct/plugin/protocol.h"

#include "app/core/decode.h"
#include "common/json_writer.h"
#include "common/strict_json.h"
#include "common/utf8.h"

namespace nuvra::deconstruct {

namespace {

// Thrown from inside the visitor and caught in request_line, which turns it into an ordinary error
// result.
struct BadPath {};

std::string path_value(const fs::path& p) {
  const std::string& bytes = p.native();
  if (!valid_utf8(bytes)) throw BadPath{};
  return bytes;
}

Json request_json(const PluginRequest& request) {
  Json j = Json::object();
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, InfoRequest>) {
          j["op"] = "info";
          j["data_dir"] = path_value(r.data_dir);
        } else if constexpr (std::is_same_v<T, AnalyzeRequest>) {
          j["op"] = "analyze";
          j["data_dir"] = path_value(r.data_dir);
          j["cache_dir"] = path_value(r.cache_dir);
          j["key"] = r.key;
          // Repaired rather than refused when it is not UTF-8. The paths get no such repair,
          // because a replaced byte would name a different file.
          j["source"] = lossy_utf8(r.source);
          j["input"] = path_value(r.input);
          j["sample_rate"] = r.sample_rate;
        } else {
          // Both remaining request types have the same fields. A new variant alternative would
          // also land here and be sent as "merge", so it needs a branch of its own.
          j["op"] = std::is_same_v<T, SplitRequest> ? "split" : "merge";
          j["cache_dir"] = path_value(r.cache_dir);
          j["key"] = r.key;
          j["id"] = r.id;
        }
      },
      request);
  return j;
}

// The values of one event's listed keys, from the object form or the array form.
std::optional<std::vector<const Json*>> values_of(const Json& v, const std::vector<const char*>& keys) {
  // The pointers lead into v, so the parsed document must stay alive while they are used.
  std::vector<const Json*> out;
  if (v.is_object()) {
    for (const char* k : keys) {
      auto it = v.find(k);
      if (it == v.end()) return std::nullopt;
      out.push_back(&*it);
    }
    return out;
  }
  // Element 0 is the event name, so three keys need exactly four elements. Extra members are
  // ignored in the object form but refused here.
  if (v.size() != keys.size() + 1) return std::nullopt;
  for (std::size_t i = 0; i < keys.size(); ++i) out.push_back(&v[i + 1]);
  return out;
}

// The reader keeps an integer written with a minus sign as a signed number; the only such value
// an unsigned field would otherwise take is -0, and unsigned fields are written without sign.
bool signed_integer(const Json* v) { return v && v->is_number_integer() && !v->is_number_unsigned(); }

// A listed unsigned member of a record in object or array form.
const Json* member(const Json& record, const char* key, std::size_t index) {
  if (record.is_object()) {
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
  }
  // Null stands for an absent member. signed_integer answers false for it, which leaves the
  // missing field for analysis_from_json to judge.
  return record.is_array() && index < record.size() ? &record[index] : nullptr;
}

bool analysis_has_signed_integer(const Json& a) {
  const char* keys[] = {"sample_rate", "frames", "created", "bytes"};
  // Array positions of the fields above, in the same order; both lists must change together.
  const std::size_t index[] = {2, 3, 5, 6};
  for (std::size_t i = 0; i < 4; ++i)
    if (signed_integer(member(a, keys[i], index[i]))) return true;
  if (const Json* stems = member(a, "stems", 4); stems && stems->is_array())
    for (const auto& s : *stems)
      if (signed_integer(member(s, "hz", 3))) return true;
  return false;
}

template <class T>
bool take(const Json* v, T& out) {
  // The type traits count bool as unsigned, hence the exception.
  if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    if (signed_integer(v)) return false;
  auto r = JsonDecode<T>::decode(*v);
  if (!r) return false;
  out = std::move(*r);
  return true;
}

}  // namespace

Result<std::string> request_line(const PluginRequest& request) {
  Json j;
  try {
    j = request_json(request);
  } catch (const BadPath&) {
    return fail("path contains invalid UTF-8 characters");
  }
  return write_json(j, JsonStyle::Compact);
}

std::optional<Event> parse_event(std::string_view line) {
  auto parsed = parse_strict_json(line);
  if (!parsed) return std::nullopt;
  const Json& v = *parsed;
  std::string name;
  if (v.is_object()) {
    auto it = v.find("event");
    if (it == v.end() || !it->is_string()) return std::nullopt;
    name = it->get<std::string>();
  } else if (v.is_array() && !v.empty() && v[0].is_string()) {
    name = v[0].get<std::string>();
  } else {
    return std::nullopt;
  }
  if (name == "info") {
    auto vals = values_of(v, {"engine", "supported", "missing_bytes"});
    Info i;
    // ["info","x",true,0] and {"event":"info","engine":"x","supported":true,"missing_bytes":0}
    // give the same Info. The order of the keys above is therefore part of the format.
    if (!vals || !take((*vals)[0], i.engine) || !take((*vals)[1], i.supported) || !take((*vals)[2], i.missing_bytes))
      return std::nullopt;
    return i;
  }
  if (name == "phase") {
    auto vals = values_of(v, {"phase", "done", "total"});
    PhaseEvent p;
    if (!vals || !take((*vals)[0], p.phase) || !take((*vals)[1], p.done) || !take((*vals)[2], p.total))
      return std::nullopt;
    return p;
  }
  if (name == "done") {
    auto vals = values_of(v, {"analysis"});
    if (!vals || analysis_has_signed_integer(*(*vals)[0])) return std::nullopt;
    auto a = analysis_from_json(*(*vals)[0]);
    if (!a) return std::nullopt;
    return DoneEvent{std::move(*a)};
  }
  if (name == "error") {
    auto vals = values_of(v, {"message"});
    ErrorEvent e;
    if (!vals || !take((*vals)[0], e.message)) return std::nullopt;
    return e;
  }
  return std::nullopt;
}

}  // namespace nuvra::deconstruct
