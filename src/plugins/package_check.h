#pragma once
// The checks a downloaded add-on package passes before anything of it touches the disk: its
// SHA-256 against the catalogue's, then its Ed25519 signature over the exact bytes against the
// program's signing key (strict RFC 8032: canonical S, no small-order R or key).
#include <string>
#include <string_view>

#include "common/result.h"

namespace nuvra::plugins {

// `sha256` is the catalogue's checksum already lower-cased and checked to be 64 hex digits;
// `signature` the catalogue's text (white space around it is ignored); `key` 44 characters of
// standard base64. The first failure in this order is the error:
//   "suma kontrolna pobranego dodatku się nie zgadza", "uszkodzony klucz podpisu w programie",
//   "dodatek nie ma prawidłowego podpisu", "podpis dodatku się nie zgadza — instalacja odrzucona".
// The checksum and the signature's hash of a large package are computed side by side, so the
// whole check costs about one pass over the bytes.
Result<void> verify_package(std::string_view package, const std::string& sha256, std::string_view signature,
                            std::string_view key);

}  // namespace nuvra::plugins
