#pragma once
// Decoding of JSON argument values by type. A failure is the reader's reason, which the command
// wrapper puts after the framework's invalid-argument wording.
//
// Types: bool, std::string, integers (a JSON integer within the type's range; a number with a
// fraction or an exponent is refused), float/double (any JSON number), std::vector<T>, and records
// that specialise JsonDecode<T>. Records accept the object form and the array form of their fields
// in order (see decode_record).
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace nuvra {

// What a JSON value is, as a reason text names it.
std::string describe_json(const Json& v);

template <class T, class Enable = void>
struct JsonDecode;  // specialise: static Result<T> decode(const Json&)

template <>
struct JsonDecode<bool> {
  static Result<bool> decode(const Json& v) {
    if (!v.is_boolean()) return fail("invalid type: " + describe_json(v) + ", expected a boolean");
    return v.get<bool>();
  }
};

template <>
struct JsonDecode<std::string> {
  static Result<std::string> decode(const Json& v) {
    if (!v.is_string()) return fail("invalid type: " + describe_json(v) + ", expected a string");
    return v.get<std::string>();
  }
};

const char* integer_name(bool is_signed, int bytes);

template <class T>
struct JsonDecode<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Result<T> decode(const Json& v) {
    const char* name = integer_name(std::is_signed_v<T>, sizeof(T));
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return fail("invalid value: integer `" + std::to_string(u) + "`, expected " + name);
      return static_cast<T>(u);
    }
    if (v.is_number_integer()) {
      auto s = v.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        if (s < 0) return fail("invalid value: integer `" + std::to_string(s) + "`, expected " + name);
        if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
          return fail("invalid value: integer `" + std::to_string(s) + "`, expected " + name);
      } else {
        if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            s > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
          return fail("invalid value: integer `" + std::to_string(s) + "`, expected " + name);
      }
      return static_cast<T>(s);
    }
    return fail("invalid type: " + describe_json(v) + ", expected " + name);
  }
};

template <class T>
struct JsonDecode<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static Result<T> decode(const Json& v) {
    if (!v.is_number())
      return fail("invalid type: " + describe_json(v) + ", expected " +
                  (sizeof(T) == 4 ? "f32" : "f64"));
    return static_cast<T>(v.get<double>());
  }
};

template <class T>
struct JsonDecode<std::vector<T>> {
  static Result<std::vector<T>> decode(const Json& v) {
    if (!v.is_array()) return fail("invalid type: " + describe_json(v) + ", expected a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) {
      auto r = JsonDecode<T>::decode(e);
      if (!r) return std::move(r).take_error();
      out.push_back(std::move(r).value());
    }
    return out;
  }
};

// A field of a record: its key, whether the object form may leave it out, and how to store it.
struct RecordField {
  const char* key;
  bool optional;
  // Decodes the value (null or absent for an optional field left out) into the record.
  std::function<Result<void>(const Json* value)> store;
};

// Decodes a record from the object form or the array form. `struct_name` is e.g. "struct Favorite".
Result<void> decode_record(const Json& v, const char* struct_name,
                           const std::vector<RecordField>& fields);

// Helper for a required record field of type T.
template <class T>
RecordField required_field(const char* key, T& out) {
  return RecordField{key, false, [&out, key](const Json* v) -> Result<void> {
                       auto r = JsonDecode<T>::decode(*v);
                       if (!r) return std::move(r).take_error();
                       out = std::move(r).value();
                       return {};
                     }};
}
// Helper for an optional record field (absent or null leaves std::nullopt).
template <class T>
RecordField optional_field(const char* key, std::optional<T>& out) {
  return RecordField{key, true, [&out](const Json* v) -> Result<void> {
                       if (!v || v->is_null()) {
                         out.reset();
                         return {};
                       }
                       auto r = JsonDecode<T>::decode(*v);
                       if (!r) return std::move(r).take_error();
                       out = std::move(r).value();
                       return {};
                     }};
}

}  // namespace nuvra
