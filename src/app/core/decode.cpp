/*
 * Turns JSON records into typed fields through the store callbacks of their RecordField list, and
 * words the reasons for a refusal. Decoding stops at the first failure, and fields stored before
 * it keep their new values, so a target is complete only on success.
 */
#include "app/core/decode.h"

namespace nuvra {

std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "string \"" + v.get<std::string>() + "\"";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    // Read as unsigned because values above the signed 64-bit maximum would not survive the signed
    // read.
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

const char* integer_name(bool is_signed, int bytes) {
  switch (bytes) {
    case 1: return is_signed ? "i8" : "u8";
    case 2: return is_signed ? "i16" : "u16";
    case 4: return is_signed ? "i32" : "u32";
    default: return is_signed ? "i64" : "u64";
  }
}

Result<void> decode_record(const Json& v, const char* struct_name,
                           const std::vector<RecordField>& fields) {
  if (v.is_object()) {
    // Goes by the field list, not by the object's keys, so unknown keys are ignored. The missing
    // check must precede store, because required_field dereferences its pointer.
    for (const auto& f : fields) {
      auto it = v.find(f.key);
      if (it == v.end()) {
        if (!f.optional) return fail(std::string("missing field `") + f.key + "`");
        if (auto r = f.store(nullptr); !r) return r;
        continue;
      }
      if (auto r = f.store(&*it); !r) return r;
    }
    return {};
  }
  if (v.is_array()) {
    if (v.size() > fields.size())
      return fail("invalid length " + std::to_string(v.size()) + ", expected " + struct_name +
                  " with " + std::to_string(fields.size()) + " elements");
    for (size_t i = 0; i < fields.size(); ++i) {
      const auto& f = fields[i];
      // Only trailing fields can be left out of an array. With three fields, the last optional,
      // two elements pass, while one element fails at the second field, after the first was
      // stored.
      if (i >= v.size()) {
        if (!f.optional)
          return fail("invalid length " + std::to_string(v.size()) + ", expected " + struct_name +
                      " with " + std::to_string(fields.size()) + " elements");
        if (auto r = f.store(nullptr); !r) return r;
        continue;
      }
      if (auto r = f.store(&v[i]); !r) return r;
    }
    return {};
  }
  return fail("invalid type: " + describe_json(v) + ", expected " + struct_name);
}

}  // namespace nuvra
