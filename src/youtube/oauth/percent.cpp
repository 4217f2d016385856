/*
 * Encodes and decodes text byte by byte, so a multi-byte character becomes several "%XX" groups.
 * The two directions are not mirror images: encoding writes a space as "%20", while decoding also
 * takes "+" for one. form_body joins what form_pairs has already encoded, so a "&" or "=" inside a
 * value cannot split a pair.
 */
#include "youtube/oauth/percent.h"

#include "common/utf8.h"

namespace nuvra::oauth {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned first, since a negative char would give a negative index into kDigits; byte 0xC4
    // gives digits 12 and 4, "%C4".
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
  }
  return out;
}

std::string percent_decode(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  // Checked only once all bytes are in, because one character can span several escapes, as in
  // "%C4%99".
  return lossy_utf8(bytes);
}

std::vector<std::string> form_pairs(const std::vector<FormPair>& pairs) {
  std::vector<std::string> out;
  out.reserve(pairs.size());
  for (const auto& [key, value] : pairs) out.push_back(percent_encode(key) + "=" + percent_encode(value));
  return out;
}

std::string form_body(const std::vector<FormPair>& pairs) {
  std::string body;
  for (const std::string& piece : form_pairs(pairs)) {
    if (!body.empty()) body.push_back('&');
    body += piece;
  }
  return body;
}

}  // namespace nuvra::oauth
