#pragma once
// The writer of the program's own JSON files.
//
// Indented form: "{" alone on its line, one member or element per line indented by two spaces per
// level, ": " between key and value, "[]" and "{}" for empty containers, no line break after the
// final bracket. Compact form: no whitespace at all. Keys keep the order of the (ordered) Json.
// Strings are written as UTF-8, not escaped beyond what JSON requires; invalid UTF-8 fails.
// Floats are written as the shortest decimal that reads back as the same double, a whole value
// with ".0"; a value that is not finite is written as null.
//
// A 32-bit float field goes in through json_f32: it holds the double nearest to the float's
// shortest decimal, so the writer prints that decimal ("0.1", not "0.10000000149011612").
#include <span>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace nuvra {

enum class JsonStyle { Indented, Compact };

Result<std::string> write_json(const Json& value, JsonStyle style = JsonStyle::Indented);

// The JSON value of a 32-bit float field: null when it is not finite.
Json json_f32(float value);
// An array of them.
Json json_f32_array(std::span<const float> values);

// The shortest decimal that reads back as the same float ("0.1", "1.0", "1e+20").
std::string f32_text(float value);
// The same for a double, as the writer prints a finite number value.
std::string f64_text(double value);

// A line break and the indentation of `depth` levels, as the indented form puts before a member.
void append_json_newline(std::string& out, int depth);

// Appends `text` as a JSON string, escaped exactly as the Json type's compact dump escapes it, for
// large payloads written without building a Json first. False, with nothing appended, when the
// text is not valid UTF-8 (which the dump refuses too).
bool append_json_string(std::string& out, std::string_view text);

}  // namespace nuvra
