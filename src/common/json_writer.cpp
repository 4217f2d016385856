/*
 * Turns a Json tree into text by one recursive descent that appends to a single string. write_json
 * makes a Writer, whose value() chooses the form by type; object() and array() call value() again
 * one level deeper. An exception thrown on the way down becomes an Error in write_json. The
 * helpers for escaping, line breaks and floats are free functions, which give the same form to
 * text built without a Writer.
 */
#include "common/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/utf8.h"

namespace nuvra {
namespace {

// The search for 'e' and 'n' leaves exponents and non-finite names alone: 3 becomes "3.0", but
// 1e20 stays "1e+20" and infinity "inf".
template <class F>
std::string shortest(F v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  // A whole value keeps a decimal point so that it reads back as a float, not an integer.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

class Writer {
 public:
  explicit Writer(JsonStyle style) : indented_(style == JsonStyle::Indented) {}

  void value(const Json& v, int depth) {
    switch (v.type()) {
      case Json::value_t::object: object(v, depth); break;
      case Json::value_t::array: array(v, depth); break;
      case Json::value_t::number_float: {
        double d = v.get<double>();
        out_ += std::isfinite(d) ? f64_text(d) : "null";
        break;
      }
      case Json::value_t::binary: throw std::runtime_error("binary values are not JSON");
      case Json::value_t::string: string(v.get_ref<const std::string&>()); break;
      default:
        // Integers, booleans and null: nlohmann's own text.
        out_ += v.dump(-1, ' ', false, Json::error_handler_t::strict);
    }
  }

  std::string take() { return std::move(out_); }

 private:
  // A state file holds thousands of strings: they are appended in place, escaped as the Json
  // type's dump escapes them, rather than dumped one by one into texts of their own.
  void string(const std::string& text) {
    if (!append_json_string(out_, text)) throw std::runtime_error("invalid UTF-8 in a string");
  }
  void newline(int depth) {
    if (!indented_) return;
    append_json_newline(out_, depth);
  }
  void object(const Json& v, int depth) {
    if (v.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out_ += ',';
      first = false;
      newline(depth + 1);
      string(it.key());
      out_ += indented_ ? ": " : ":";
      value(it.value(), depth + 1);
    }
    // Back at the container's own depth, so the closing bracket lines up with the line that opened
    // it.
    newline(depth);
    out_ += '}';
  }
  void array(const Json& v, int depth) {
    if (v.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out_ += ',';
      first = false;
      newline(depth + 1);
      value(e, depth + 1);
    }
    newline(depth);
    out_ += ']';
  }

  bool indented_;
  std::string out_;
};

}  // namespace

Result<std::string> write_json(const Json& value, JsonStyle style) {
  try {
    Writer w(style);
    w.value(value, 0);
    return w.take();
  } catch (const std::exception& e) {
    // The text written so far goes with the Writer, so a failure yields no partial JSON.
    return fail(e.what());
  }
}

std::string f32_text(float value) { return shortest(value); }

std::string f64_text(double value) { return shortest(value); }

void append_json_newline(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

// The float takes a detour through decimal text: 0.1f gives "0.1", strtod reads that as the double
// 0.1, and the writer prints "0.1" again. to_chars adds no terminator, which strtod needs.
Json json_f32(float value) {
  if (!std::isfinite(value)) return Json(nullptr);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  *r.ptr = '\0';
  return Json(std::strtod(buf, nullptr));
}

Json json_f32_array(std::span<const float> values) {
  Json a = Json::array();
  for (float v : values) a.push_back(json_f32(v));
  return a;
}

bool append_json_string(std::string& out, std::string_view text) {
  // Checked before the opening quote goes in, so a refusal leaves `out` as it was.
  if (!valid_utf8(text)) return false;
  out += '"';
  // Start of the stretch not yet copied. For a"b the quote at 1 flushes "a" and sets run to 2; the
  // append after the loop adds "b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes of multi-byte characters (0x80 and up) do not compare as below 0x20
    // where char is signed.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char code[8];
        std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
        out += code;
      }
    }
  }
  out.append(text.substr(run));
  out += '"';
  return true;
}

}  // namespace nuvra
