/*
 * Turns the text of a skin.json into a SkinFile, or into an error that names the first problem
 * found. The raw bytes are checked first, then the text is parsed once into a sorted tree while a
 * callback follows the open objects and arrays on a stack and notes a repeated record key. After
 * that the tree is read field by field; each helper puts the field's path into its error and the
 * caller passes that error up unchanged. parse_skin_json is the same reading with the error sent
 * to the log.
 */
#include "skins/skin_file.h"

#include <set>

#include "common/json.h"
#include "common/outside_json.h"
#include "common/utf8.h"
#include "platform/log.h"

namespace nuvra::skins {
namespace {

constexpr std::string_view kLog = "nuvra_lib::skins";

// The file is read into sorted maps, never into the program's order-keeping value: every key it
// holds goes into a map in byte order anyway, and the order-keeping object finds each new key by a
// walk over the keys before it, which made a skin of many tokens cost time in the square of their
// count on every listing.
using SkinJson = nlohmann::json;

// Which record an object of the text is read into; only records refuse a repeated key.
enum class Record { None, Root, Glass, FaceList, Face };

// A key outside these lists may repeat freely: two "name" keys at the top level are refused, two
// "version" keys are not. None and FaceList have no declared keys at all.
bool declared(Record r, const std::string& key) {
  static const std::set<std::string> root = {"name", "author", "tokens", "images", "glass", "fonts", "font-faces"};
  static const std::set<std::string> glass = {"effect", "tint", "dark", "tokens", "images"};
  static const std::set<std::string> face = {"family", "file", "weight", "style"};
  switch (r) {
    case Record::Root: return root.count(key) > 0;
    case Record::Glass: return glass.count(key) > 0;
    case Record::Face: return face.count(key) > 0;
    default: return false;
  }
}

// One open object or array. last_key tells which field a nested value belongs to, and seen is kept
// for each object, so two faces may both have a "family".
struct Frame {
  Record record;
  std::string last_key;
  std::set<std::string> seen;
};

// Stops at the first value that is not a string, null included, and names it by its path, for
// example "glass.tokens.accent".
Result<TextMap> text_map(const SkinJson& v, const std::string& what) {
  if (!v.is_object()) return fail("`" + what + "` must be an object of strings");
  TextMap out;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!it.value().is_string()) return fail("`" + what + "." + it.key() + "` must be a string");
    out[it.key()] = it.value().get<std::string>();
  }
  return out;
}

// A missing key and a null both give an empty optional, while an empty string counts as given.
// `where` is only the path prefix for the error, such as "glass.".
Result<std::optional<std::string>> optional_text(const SkinJson& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return fail("`" + where + key + "` must be a string");
  return std::optional<std::string>(it->get<std::string>());
}

// Here null is an error, unlike in optional_text. An empty string passes, so a caller that needs a
// non-blank value must check it itself.
Result<std::string> required_text(const SkinJson& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end()) return fail("missing field `" + where + key + "`");
  if (!it->is_string()) return fail("`" + where + key + "` must be a string");
  return it->get<std::string>();
}

Result<GlassFile> read_glass(const SkinJson& v) {
  if (!v.is_object()) return fail("`glass` must be an object");
  GlassFile g;
  auto effect = optional_text(v, "effect", "glass.");
  if (!effect) return effect.take_error();
  g.effect = *effect;
  auto tint = optional_text(v, "tint", "glass.");
  if (!tint) return tint.take_error();
  g.tint = *tint;
  // A null is refused here, although `effect` and `tint` accept one; a missing key leaves the
  // default, true.
  if (auto it = v.find("dark"); it != v.end()) {
    if (!it->is_boolean()) return fail("`glass.dark` must be true or false");
    g.dark = it->get<bool>();
  }
  for (const char* key : {"tokens", "images"}) {
    auto it = v.find(key);
    if (it == v.end()) continue;
    auto map = text_map(*it, std::string("glass.") + key);
    if (!map) return map.take_error();
    (std::string_view(key) == "tokens" ? g.tokens : g.images) = std::move(*map);
  }
  return g;
}

// `index` counts from zero, so a second face without a file is reported as "font-faces[1].file".
Result<FontFile> read_face(const SkinJson& v, std::size_t index) {
  const std::string where = "font-faces[" + std::to_string(index) + "].";
  if (!v.is_object()) return fail("`font-faces[" + std::to_string(index) + "]` must be an object");
  FontFile f;
  auto family = required_text(v, "family", where);
  if (!family) return family.take_error();
  f.family = std::move(*family);
  auto file = required_text(v, "file", where);
  if (!file) return file.take_error();
  f.file = std::move(*file);
  auto weight = optional_text(v, "weight", where);
  if (!weight) return weight.take_error();
  f.weight = *weight;
  auto style = optional_text(v, "style", where);
  if (!style) return style.take_error();
  f.style = *style;
  return f;
}

}  // namespace

Result<SkinFile> read_skin_file(std::string_view text) {
  // These three bytes are themselves valid UTF-8, so the next check would let them through.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return fail("a byte-order mark before the value");
  if (!valid_utf8(text)) return fail("the text is not UTF-8");

  // Mirrors the containers open at the current event: each start pushes a frame and each end pops
  // one, so the back is the innermost.
  std::vector<Frame> stack;
  std::string duplicate;
  auto watch = [&](int, SkinJson::parse_event_t event, SkinJson& parsed) -> bool {
    using E = SkinJson::parse_event_t;
    // Runs before the new frame is pushed, so the back of the stack is still the parent. For
    // "font-faces": [{...}] the array under the root becomes FaceList and the object in it Face;
    // an object one array deeper gets None, and its keys may repeat.
    auto child_of = [&](bool object) {
      if (stack.empty()) return object ? Record::Root : Record::None;
      const Frame& parent = stack.back();
      if (object && parent.record == Record::FaceList) return Record::Face;
      if (parent.record == Record::Root && object && parent.last_key == "glass") return Record::Glass;
      if (parent.record == Record::Root && !object && parent.last_key == "font-faces") return Record::FaceList;
      return Record::None;
    };
    switch (event) {
      case E::object_start: stack.push_back({child_of(true), {}, {}}); break;
      case E::array_start: stack.push_back({child_of(false), {}, {}}); break;
      case E::object_end:
      case E::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case E::key: {
        // A key arrives only inside an open object, so the stack cannot be empty here.
        Frame& f = stack.back();
        f.last_key = parsed.get<std::string>();
        // Only the first repeated key is kept for the error; parsing goes on, so a syntax error
        // further down is still found.
        if (declared(f.record, f.last_key) && !f.seen.insert(f.last_key).second && duplicate.empty())
          duplicate = f.last_key;
        break;
      }
      default: break;
    }
    // Returning false would drop the value from the tree.
    return true;
  };
  SkinJson root;
  nlohmann::detail::json_sax_dom_callback_parser<SkinJson> dom(root, watch, /*allow_exceptions=*/false);
  if (std::string error; !sax_parse_outside_json(text, dom, &error)) return fail(error.empty() ? "invalid JSON" : error);
  // Comes after the syntax error and before the type checks: by now the tree holds one value for
  // each key and no longer shows the repetition.
  if (!duplicate.empty()) return fail("duplicate field `" + duplicate + "`");
  if (!root.is_object()) return fail("skin.json must hold one object");

  SkinFile skin;
  auto name = required_text(root, "name", "");
  if (!name) return name.take_error();
  skin.name = std::move(*name);
  if (auto it = root.find("author"); it != root.end()) {
    if (!it->is_string()) return fail("`author` must be a string");
    skin.author = it->get<std::string>();
  }
  for (const char* key : {"tokens", "images", "fonts"}) {
    auto it = root.find(key);
    if (it == root.end()) continue;
    auto map = text_map(*it, key);
    if (!map) return map.take_error();
    const std::string_view k = key;
    (k == "tokens" ? skin.tokens : k == "images" ? skin.images : skin.fonts) = std::move(*map);
  }
  // A null `glass` counts as no glass, whereas a null `font-faces` below is refused as not an
  // array.
  if (auto it = root.find("glass"); it != root.end() && !it->is_null()) {
    auto glass = read_glass(*it);
    if (!glass) return glass.take_error();
    skin.glass = std::move(*glass);
  }
  if (auto it = root.find("font-faces"); it != root.end()) {
    if (!it->is_array()) return fail("`font-faces` must be an array");
    for (std::size_t i = 0; i < it->size(); ++i) {
      auto face = read_face((*it)[i], i);
      if (!face) return face.take_error();
      skin.font_faces.push_back(std::move(*face));
    }
  }
  return skin;
}

std::optional<SkinFile> parse_skin_json(std::string_view text) {
  auto skin = read_skin_file(text);
  if (!skin) {
    log::warn(kLog, "nie rozumiem pliku skórki: " + skin.error());
    return std::nullopt;
  }
  return std::move(*skin);
}

}  // namespace nuvra::skins
