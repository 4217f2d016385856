/*
 * Splits an absolute address into parts, extends its query or path, and joins it again. Parsing
 * stores path, query and fragment already encoded, and the append functions encode what they add,
 * so text() only concatenates. build_url runs the whole chain: parse, append the pairs, join.
 * Parse errors travel back as text in the Result.
 */
#include "sources/web_address.h"

#include <cctype>

namespace nuvra::sources {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The cast matters because std::tolower is undefined for negative char values, which bytes above
// 0x7F can be.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Digits, "+", "-" and "." count only after the first character, so "1a:" has no valid scheme.
bool scheme_char(char c, bool first) {
  if (std::isalpha(static_cast<unsigned char>(c))) return true;
  return !first && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
}

// Checks the host and port of an authority; empty when fine, else the description.
std::string check_authority(std::string& authority, bool special) {
  // The last "@" ends the user info: in "a@b@host:80" the host part is "host:80".
  const size_t at = authority.rfind('@');
  const size_t host_start = at == std::string::npos ? 0 : at + 1;
  std::string host = authority.substr(host_start);
  std::string port;
  // A bracketed host contains colons itself, so the port is looked for only after "]": "[::1]:80"
  // gives host "[::1]" and port "80".
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    if (close == std::string::npos) return "invalid IPv6 address";
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return "invalid port number";
      port = host.substr(close + 2);
    }
    host = host.substr(0, close + 1);
  } else if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (special && host.empty()) return "empty host";
  for (char c : host)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '<' || c == '>' || c == '^' || c == '|' ||
        c == '\\' || c == '%' || c == '#' || c == '?')
      return "invalid domain character";
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return "invalid port number";
  // The length test runs first, so std::stoul sees at most five digits and cannot overflow.
  // "65536" fails by value, while an empty port, as in "host:", passes.
  if (port.size() > 5 || (!port.empty() && std::stoul(port) > 65535)) return "invalid port number";
  // Starts at the host because user info is case-sensitive and must stay as written.
  for (size_t i = host_start; i < authority.size(); ++i) authority[i] = lower(authority[i]);
  return {};
}

// Percent-encodes what may not stand in a path segment as it is.
void encode_segment(std::string& out, std::string_view segment) {
  for (unsigned char c : segment) {
    // "/" and "%" are encoded too, so the segment is taken literally and stays one segment: "a/b%"
    // becomes "a%2Fb%25".
    const bool keep = c > 0x20 && c < 0x7f && c != '"' && c != '#' && c != '<' && c != '>' &&
                      c != '?' && c != '`' && c != '{' && c != '}' && c != '/' && c != '%';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

// Bytes that cannot travel in a request line are percent-encoded where they stand.
std::string encode_unsafe(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    // Unlike in encode_segment, "%" stays, so an escape already present such as "%20" is not
    // encoded twice.
    if (c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '`') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

std::string WebAddress::text() const {
  std::string out = scheme + ":";
  if (!opaque) out += "//" + authority;
  out += path;
  // Tests presence, not content: an address ending in a bare "?" has an empty query and keeps its
  // "?".
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

Result<WebAddress> parse_web_address(std::string_view text) {
  // Leading and trailing C0 controls and spaces are not part of an address.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  size_t colon = 0;
  while (colon < text.size() && scheme_char(text[colon], colon == 0)) ++colon;
  // The scan stops at the first character a scheme cannot hold, so "a/b:c" stops at "/" and fails
  // here.
  if (colon == 0 || colon >= text.size() || text[colon] != ':')
    return fail("relative URL without a base");
  WebAddress a;
  for (char c : text.substr(0, colon)) a.scheme.push_back(lower(c));
  std::string_view rest = text.substr(colon + 1);
  // The fragment is cut off before the query is sought, because a "?" after "#" belongs to the
  // fragment: "?a#b?c" gives query "a" and fragment "b?c".
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    a.fragment = encode_unsafe(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const size_t q = rest.find('?'); q != std::string_view::npos) {
    a.query = encode_unsafe(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  const bool special = a.scheme == "http" || a.scheme == "https" || a.scheme == "ftp" ||
                       a.scheme == "ws" || a.scheme == "wss" || a.scheme == "file";
  if (special) {
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
  } else {
    a.opaque = true;
    a.path = encode_unsafe(rest);
    return a;
  }
  const size_t end = rest.find_first_of(special ? "/\\" : "/");
  a.authority = std::string(rest.substr(0, end));
  if (std::string why = check_authority(a.authority, special && a.scheme != "file"); !why.empty())
    return fail(why);
  // Without the npos check substr would throw when the authority runs to the end of the text.
  std::string path = end == std::string_view::npos ? std::string() : std::string(rest.substr(end));
  if (special)
    for (char& c : path)
      if (c == '\\') c = '/';
  a.path = encode_unsafe(path);
  if (special && a.path.empty()) a.path.push_back('/');
  return a;
}

std::string form_urlencode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

void append_query(WebAddress& address, const QueryPairs& pairs) {
  // Returning early keeps an absent query absent; otherwise the joined address would gain a bare
  // "?".
  if (pairs.empty()) return;
  std::string q = address.query.value_or("");
  for (const auto& [key, value] : pairs) {
    // The separator depends on what is already there: query "a=1" with the pair b, "x y" becomes
    // "a=1&b=x+y".
    if (!q.empty()) q += '&';
    q += form_urlencode(key);
    q += '=';
    q += form_urlencode(value);
  }
  address.query = std::move(q);
}

bool append_path_segment(WebAddress& address, std::string_view segment) {
  if (address.opaque) return false;
  // Skipping a dot segment still counts as success; false is kept for opaque addresses.
  if (segment == "." || segment == "..") return true;
  // "/v1" and "/v1/" both become "/v1/x" when "x" is appended.
  if (!address.path.ends_with('/')) address.path += '/';
  encode_segment(address.path, segment);
  return true;
}

Result<std::string> build_url(std::string_view base, const QueryPairs& pairs) {
  auto address = parse_web_address(base);
  if (!address) return fail("zły adres: " + address.error());
  // The pairs go into the query part, so they land before any fragment of the base.
  append_query(*address, pairs);
  return address->text();
}

}  // namespace nuvra::sources
