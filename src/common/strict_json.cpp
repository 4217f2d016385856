#include "common/strict_json.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/outside_json.h"

namespace nuvra {
namespace {

// Builds the DOM like nlohmann's own SAX DOM builder, and keeps the keys of every open object in a
// hash set to catch a repeated one. Members are appended to the object's storage directly: the
// ordered object's own insertion searches its keys one by one, which made an object of many keys
// cost the square of their number.
class StrictDom {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit StrictDom(Json& root) : root_(root) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
  bool string(string_t& v) { return put(Json(std::move(v))); }
  bool binary(binary_t&) { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t) {
    if (!open(Json::object())) return false;
    keys_.emplace_back();
    return true;
  }
  bool key(string_t& k) {
    if (!keys_.back().insert(k).second) return refuse("duplicate key `" + k + "`");
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() {
    keys_.pop_back();
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    if (error_.empty()) {
      std::string what = ex.what();
      // nlohmann's texts start with "[json.exception.parse_error.101] "; the rest says enough.
      if (auto p = what.find("] "); p != std::string::npos && what.front() == '[')
        what = what.substr(p + 2);
      error_ = what;
    }
    (void)position;
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool refuse(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  bool open(Json value) {
    if (static_cast<int>(stack_.size()) >= kStrictJsonMaxDepth)
      return refuse("nesting deeper than " + std::to_string(kStrictJsonMaxDepth) + " levels");
    Json* slot = place(std::move(value));
    stack_.push_back(slot);
    return true;
  }
  bool put(Json value) {
    place(std::move(value));
    return true;
  }
  Json* place(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // The key is known to be new in this object (key() refused a repeat).
    auto& members = static_cast<Members&>(parent.get_ref<Json::object_t&>());
    if (members.size() == members.capacity()) grow(members);
    members.emplace_back(std::move(pending_key_), std::move(value));
    pending_key_.clear();
    return &members.back().second;
  }

  // The ordered object is a vector of (key, value) pairs underneath.
  using Members = std::vector<Json::object_t::value_type, Json::object_t::allocator_type>;

  // A pair with a const key moves only by a copy, and the vector would copy every value, however
  // large (the state file's queue), each time the object outgrows its room: the values are swapped
  // into the larger room instead, only the keys are copied.
  static void grow(Members& members) {
    Members larger;
    larger.reserve(std::max<std::size_t>(4, 2 * members.size()));
    for (auto& m : members) {
      larger.emplace_back(m.first, nullptr);
      larger.back().second.swap(m.second);
    }
    members.swap(larger);
  }

  Json& root_;
  std::vector<Json*> stack_;
  std::vector<std::unordered_set<std::string>> keys_;
  std::string pending_key_;
  std::string error_;
};

}  // namespace

Result<Json> parse_strict_json(std::string_view text, JsonFrom from) {
  // nlohmann skips a UTF-8 byte-order mark silently; our files never start with one.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    return fail("a byte-order mark before the value");
  if (text.size() > kStrictJsonMaxBytes)
    return fail("text longer than " + std::to_string(kStrictJsonMaxBytes) + " bytes");
  // nlohmann takes a NUL byte for the end of the input and would ignore whatever follows it; JSON
  // has no place for one, neither between tokens nor raw inside a string.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return fail("a NUL byte at offset " + std::to_string(nul));
  Json root;
  StrictDom dom(root);
  bool ok = false;
  if (from == JsonFrom::Outside) {
    std::string error;
    ok = sax_parse_outside_json(text, dom, &error);
    if (!ok && dom.error().empty()) return fail(error.empty() ? "invalid JSON" : error);
  } else {
    try {
      ok = Json::sax_parse(text.begin(), text.end(), &dom, nlohmann::detail::input_format_t::json,
                           /*strict=*/true, /*ignore_comments=*/false);
    } catch (const std::exception& e) {
      return fail(e.what());
    }
  }
  if (!ok) return fail(dom.error().empty() ? "invalid JSON" : dom.error());
  return root;
}

}  // namespace nuvra
