#include "sources/reply_fields.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace nuvra::sources {

namespace {

// The length of the Unicode white-space character that starts (or ends) the text, or 0.
size_t space_at_start(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  if (c == 0xc2 && s.size() >= 2 && (static_cast<unsigned char>(s[1]) == 0x85 || static_cast<unsigned char>(s[1]) == 0xa0))
    return 2;
  if (s.size() < 3) return 0;
  const auto b1 = static_cast<unsigned char>(s[1]);
  const auto b2 = static_cast<unsigned char>(s[2]);
  if (c == 0xe1 && b1 == 0x9a && b2 == 0x80) return 3;                      // U+1680
  if (c == 0xe2 && b1 == 0x80 && (b2 <= 0x8a || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf))
    return 3;                                                              // U+2000-200A, 2028, 2029, 202F
  if (c == 0xe2 && b1 == 0x81 && b2 == 0x9f) return 3;                      // U+205F
  if (c == 0xe3 && b1 == 0x80 && b2 == 0x80) return 3;                      // U+3000
  return 0;
}

size_t space_at_end(std::string_view s) {
  for (size_t len : {size_t{1}, size_t{2}, size_t{3}}) {
    if (s.size() < len) break;
    const std::string_view tail = s.substr(s.size() - len);
    if (space_at_start(tail) == len) return len;
  }
  return 0;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
  while (size_t n = space_at_start(text)) text.remove_prefix(n);
  while (size_t n = space_at_end(text)) text.remove_suffix(n);
  return text;
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

std::string text_field(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || !v->is_string()) return {};
  return std::string(trim_unicode(v->get_ref<const std::string&>()));
}

std::int64_t integer_field(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return 0;
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(u) : 0;
  }
  return 0;
}

double duration_field(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  double seconds = 0;
  if (v && v->is_number()) seconds = v->get<double>();
  else if (v && v->is_string()) seconds = parse_clock_duration(v->get_ref<const std::string&>());
  return std::isfinite(seconds) ? seconds : 0;
}

const Json& list_field(const Json& object, std::string_view key) {
  static const Json empty = Json::array();
  const Json* v = member(object, key);
  return v && v->is_array() ? *v : empty;
}

std::optional<double> parse_decimal(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // digits [. digits] [e [sign] digits], at least one digit before or after the point
  size_t i = 0, digits = 0;
  while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: infinity or zero, as a correctly rounded reading gives.
    const size_t e = body.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && body.find('-', e) != std::string_view::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

double parse_clock_duration(std::string_view text) {
  text = trim_unicode(text);
  double value = 0;
  size_t start = 0;
  while (true) {
    const size_t colon = text.find(':', start);
    const std::string_view part = trim_unicode(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    auto number = parse_decimal(part);
    if (!number) return 0;
    value = value * 60 + *number;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return value;
}

}  // namespace nuvra::sources
