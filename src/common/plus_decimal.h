#pragma once
// Reads an unsigned decimal with an optional leading "+" ("+7", "007"), up to `max`; anything
// else (blanks, a sign "-", other characters, overflow, an empty text) is none. List ids, track
// numbers and the handoff's track index all use this one rule.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nuvra {

inline std::optional<std::uint64_t> plus_decimal(std::string_view text, std::uint64_t max = UINT64_MAX) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace nuvra
