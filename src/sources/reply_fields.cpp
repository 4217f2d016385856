/*
 * Reads single values out of parsed JSON and out of number text, giving an empty or zero value
 * where the input does not fit. The field readers look a key up through one shared lookup and turn
 * its null result into their own default. Duration strings are split at the colons and each part
 * goes through the strict decimal parser. Pointers and references returned here point into the
 * caller's JSON, which must outlive them.
 */
#include "sources/reply_fields.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace nuvra::sources {

namespace {

// Only `a` is lowered, so `b` must be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

}  // namespace

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

std::string text_field(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || !v->is_string()) return {};
  return std::string(trim_unicode_view(v->get_ref<const std::string&>()));
}

std::int64_t integer_field(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return 0;
  // The JSON library counts unsigned values as integers too, so they are excluded here and
  // range-checked below: 9223372036854775808 is one above the signed maximum and reads as 0.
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
  // A string such as "inf" parses to infinity, so the check covers both branches.
  return std::isfinite(seconds) ? seconds : 0;
}

const Json& list_field(const Json& object, std::string_view key) {
  // Static, so that the reference returned for a missing list stays valid after the call.
  static const Json empty = Json::array();
  const Json* v = member(object, key);
  return v && v->is_array() ? *v : empty;
}

std::optional<double> parse_decimal(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  // The sign is taken off by hand because std::from_chars accepts no leading "+". A second sign,
  // as in "+-5", then fails for want of a digit.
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
  // Anything left over rejects the whole text: "12kb" is no number, not 12.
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
  text = trim_unicode_view(text);
  double value = 0;
  size_t start = 0;
  while (true) {
    const size_t colon = text.find(':', start);
    const std::string_view part = trim_unicode_view(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    auto number = parse_decimal(part);
    if (!number) return 0;
    // Each further part moves the earlier ones up by a factor of 60: "1:02:03" goes 1, 62, 3723.
    value = value * 60 + *number;
    if (colon == std::string_view::npos) break;
    // After a trailing colon the next part is empty, which does not parse, so "4:" gives 0.
    start = colon + 1;
  }
  return value;
}

}  // namespace nuvra::sources
