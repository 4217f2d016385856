#include "common/outside_json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

namespace nuvra {
namespace {

// True when the JSON number as written lies beyond the double range (1e400, -1e400, or an integer
// of 400 digits); a number too small for a double is not (it reads as 0).
bool beyond_double(std::string_view token) {
  double value = 0;
  if (std::from_chars(token.data(), token.data() + token.size(), value).ec != std::errc::result_out_of_range)
    return false;
  // Out of range either way: the decimal exponent of the first significant digit tells which.
  std::size_t i = token.starts_with('-') ? 1 : 0;
  long long lead = 0;  // the power of ten of the first significant digit, before the exponent
  bool found = false;
  long long integer_digits = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
    if (found || token[i] != '0') found = true, ++integer_digits;
  if (found) lead = integer_digits - 1;
  if (i < token.size() && token[i] == '.') {
    long long place = 0;
    for (++i; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
      --place;
      if (!found && token[i] != '0') found = true, lead = place;
    }
  }
  long long exponent = 0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    const bool negative = i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
      exponent = std::min<long long>(exponent * 10 + (token[i] - '0'), 1'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  return found && lead + exponent >= 0;
}

// The code unit of the four hex digits at `at`, or none.
std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  if (std::from_chars(text.data() + at, text.data() + at + 4, value, 16).ptr != text.data() + at + 4)
    return std::nullopt;
  return value;
}

bool high_half(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool low_half(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The string (or key) that starts at the quote at `i` copied to `out`, each lone surrogate escape
// as "\ufffd"; answers the place after its closing quote.
std::size_t copy_string(std::string_view text, std::size_t i, std::string& out, bool& mended) {
  out += text[i++];
  while (i < text.size() && text[i] != '"') {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    const auto unit = text[i + 1] == 'u' ? hex4(text, i + 2) : std::nullopt;
    if (!unit) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (high_half(*unit) && text.substr(i + 6, 2) == "\\u") {
      if (const auto next = hex4(text, i + 8); next && low_half(*next)) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    if (high_half(*unit) || low_half(*unit)) {
      out += "\\ufffd";
      mended = true;
    } else {
      out.append(text.substr(i, 6));
    }
    i += 6;
  }
  if (i < text.size()) out += text[i++];
  return i;
}

}  // namespace

ReadableJsonText readable_json_text(std::string_view text) {
  ReadableJsonText out;
  std::string& copy = out.text;
  copy.reserve(text.size());
  std::size_t numbers = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      i = copy_string(text, i, copy, out.mended);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i + 1;
      while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) && text[end] != '\0') ++end;
      const std::string_view token = text.substr(i, end - i);
      if (beyond_double(token)) {
        out.numbers[numbers] = c == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        out.mended = true;
        copy += '0';
      } else {
        copy.append(token);
      }
      ++numbers;
      i = end;
    } else {
      copy += c;
      ++i;
    }
  }
  return out;
}

Result<Json> parse_outside_json(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // Valid JSON all the same, when the reader refused only what the copy puts right.
    if (!readable_json_text(text).mended) return fail(e.what());
  }
  Json root;
  nlohmann::detail::json_sax_dom_parser<Json> dom(root, false);
  std::string error;
  if (!sax_parse_outside_json(text, dom, &error)) return fail(error.empty() ? std::string("invalid JSON") : error);
  return root;
}

}  // namespace nuvra
