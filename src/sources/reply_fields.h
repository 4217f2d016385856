#pragma once
// How the catalogue code reads the members of a service's JSON reply. Services leave members out,
// send null or another type, pad texts with blanks: none of that is an error, each reader has its
// value for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/utf8.h"  // trim_unicode_view

namespace nuvra::sources {

// The trimmed string under the key; "" for a missing key, null or any other type, and for a value
// that is not an object.
std::string text_field(const Json& object, std::string_view key);

// The value when it is a JSON integer within signed 64 bits, else 0.
std::int64_t integer_field(const Json& object, std::string_view key);

// Seconds: a JSON number as it is, a string through parse_clock_duration, anything else 0. A
// length that is not finite is no length: 0.
double duration_field(const Json& object, std::string_view key);

// The array under the key, or an empty array.
const Json& list_field(const Json& object, std::string_view key);

// A decimal floating-point number: optional sign, digits with optional fraction and exponent, or
// "inf", "infinity", "nan" in any letter case; nothing else (no blanks, no hexadecimal forms).
std::optional<double> parse_decimal(std::string_view text);

// "245", "4:05" and "0:04:05" as seconds; 0 when any ":"-separated part does not read.
double parse_clock_duration(std::string_view text);

// The member under the key, or null when absent or the value is not an object.
const Json* member(const Json& object, std::string_view key);

}  // namespace nuvra::sources
