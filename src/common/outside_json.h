#pragma once
// The reading of JSON that comes from outside the program: services' replies, the descriptions in
// packages and catalogues. nlohmann's reader refuses two kinds of text that are valid JSON all the
// same, and one such value would cost the whole reply, every good item in it included:
//  - a number beyond the double range (1e400, or an integer of 400 digits) reads as an infinity of
//    its sign;
//  - an escape of a lone surrogate half ("\ud800" without a low half after it, or "\udc00" alone)
//    reads as U+FFFD, the replacement character, as the text it stood in cannot be UTF-8.
// The reader is given a copy of the text with these put right: each lone surrogate escape becomes
// "\ufffd" (of the same length, so the reader's error positions still hold) and each number beyond
// the range 0, whose place among the text's numbers is kept, so the number the reader reports
// there is replaced as it goes.
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "common/json.h"
#include "common/result.h"

namespace nuvra {

struct ReadableJsonText {
  std::string text;
  // The ordinal of a number among the text's numbers, in document order -> the value it stands for.
  std::unordered_map<std::size_t, double> numbers;
  bool mended = false;  // the copy differs from the text
};

ReadableJsonText readable_json_text(std::string_view text);

// A SAX handler that passes every event to another one, with the numbers of the given ordinals
// replaced. It keeps the reader's error text (nlohmann's "[json.exception…] …") as well.
template <class Sax>
class NumbersPutBack {
 public:
  NumbersPutBack(Sax& inner, const std::unordered_map<std::size_t, double>& values) : inner_(inner), values_(values) {}

  bool null() { return inner_.null(); }
  bool boolean(bool v) { return inner_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return number(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return number(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return number(v, &s); }
  bool string(Json::string_t& v) { return inner_.string(v); }
  bool binary(Json::binary_t& v) { return inner_.binary(v); }
  bool start_object(std::size_t n) { return inner_.start_object(n); }
  bool key(Json::string_t& k) { return inner_.key(k); }
  bool end_object() { return inner_.end_object(); }
  bool start_array(std::size_t n) { return inner_.start_array(n); }
  bool end_array() { return inner_.end_array(); }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    if (error.empty()) error = e.what();
    return inner_.parse_error(position, token, e);
  }

  std::string error;

 private:
  template <class T>
  bool number(T value, const Json::string_t* text = nullptr) {
    if (const auto it = values_.find(seen_++); it != values_.end()) return inner_.number_float(it->second, Json::string_t());
    if constexpr (std::is_same_v<T, Json::number_float_t>) return inner_.number_float(value, *text);
    else if constexpr (std::is_same_v<T, Json::number_unsigned_t>) return inner_.number_unsigned(value);
    else return inner_.number_integer(value);
  }

  Sax& inner_;
  const std::unordered_map<std::size_t, double>& values_;
  std::size_t seen_ = 0;
};

// nlohmann's SAX reading of the whole text (nothing may follow the value, no comments) into `sax`,
// with the two kinds of valid JSON put right. False when the text is not JSON or `sax` refused it;
// `error` then holds the reader's text when the reader gave one.
template <class Sax>
bool sax_parse_outside_json(std::string_view text, Sax& sax, std::string* error = nullptr) {
  const ReadableJsonText readable = readable_json_text(text);
  NumbersPutBack<Sax> put_back(sax, readable.numbers);
  bool ok = false;
  try {
    ok = Json::sax_parse(readable.text.begin(), readable.text.end(), &put_back, nlohmann::detail::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception& e) {
    if (put_back.error.empty()) put_back.error = e.what();
  }
  if (!ok && error) *error = put_back.error;
  return ok;
}

// The text as one JSON value of any shape, read as above. The error is the reader's text.
Result<Json> parse_outside_json(std::string_view text);

}  // namespace nuvra
