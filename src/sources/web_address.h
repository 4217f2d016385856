#pragma once
// The addresses the catalogue client sends: an absolute http(s) address split into its parts,
// query pairs appended with the form-urlencoded byte serializer, and path segments appended with
// percent-encoding. Only what the catalogue requests need; not a general URL library.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace nuvra::sources {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

struct WebAddress {
  std::string scheme;     // lower case
  std::string authority;  // user info, host (lower case) and port as written
  std::string path;       // "/" at least for http(s)
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  bool opaque = false;    // "mailto:x": no authority, the path cannot take segments

  std::string text() const;
};

// Parses an absolute address; the error is the parser's own description ("relative URL without a
// base", "empty host", "invalid port number", …).
Result<WebAddress> parse_web_address(std::string_view text);

// application/x-www-form-urlencoded bytes: ASCII letters, digits and *-._ stay, a space becomes
// "+", every other byte "%XX" with upper-case hex digits.
std::string form_urlencode(std::string_view text);

// Appends key=value pairs, in order, joined by "&", after any query the address already has.
void append_query(WebAddress& address, const QueryPairs& pairs);

// Appends one path segment, percent-encoded ("/" and "%" included); "." and ".." are not
// appended. False when the address cannot take path segments.
bool append_path_segment(WebAddress& address, std::string_view segment);

// The base address with the pairs appended, or "zły adres: {description}".
Result<std::string> build_url(std::string_view base, const QueryPairs& pairs);

}  // namespace nuvra::sources
