#pragma once
// The parameters of an address's query, percent-decoded, as the tests of both account services
// read the consent page's address and the redirect.
#include <cstddef>
#include <map>
#include <string>

#include "youtube/oauth/percent.h"

namespace nuvra::testing {

inline std::map<std::string, std::string> query_of(const std::string& target) {
  std::map<std::string, std::string> q;
  const std::string query = target.substr(target.find('?') + 1);
  for (std::size_t at = 0; at <= query.size();) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(at, end - at);
    const std::size_t eq = piece.find('=');
    if (eq != std::string::npos) q[piece.substr(0, eq)] = oauth::percent_decode(piece.substr(eq + 1));
    at = end + 1;
  }
  return q;
}

}  // namespace nuvra::testing
