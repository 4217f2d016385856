#pragma once
// Percent-encoding of query values and form bodies (RFC 3986's unreserved set kept, every other
// byte as "%XX" with upper-case digits, a space as "%20"), the decoding of a redirect's query
// values, and the form body of a token request.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvra::oauth {

std::string percent_encode(std::string_view text);

// "+" becomes a space; "%" with two hexadecimal digits becomes that byte; any other "%" stays as
// it is. Invalid UTF-8 in the result becomes U+FFFD.
std::string percent_decode(std::string_view value);

using FormPair = std::pair<std::string, std::string>;

// One "key=value" text per pair, both sides percent-encoded, in the given order.
std::vector<std::string> form_pairs(const std::vector<FormPair>& pairs);

// The pieces of form_pairs joined with "&": the body of a form request.
std::string form_body(const std::vector<FormPair>& pairs);

}  // namespace nuvra::oauth
