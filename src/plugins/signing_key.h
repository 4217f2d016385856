#pragma once
// The public Ed25519 key that signs the catalogue's add-on packages, as 44 characters of standard
// base64. Its value is a build setting (NUVRA_PLUGIN_SIGNING_KEY); a release build verifies
// against that key only. A test build also takes a key from NUVRA_TEST_PLUGIN_KEY, so tests can
// sign packages with a key pair made at test time.
#include <string>

namespace nuvra::plugins {

std::string signing_key_text();

}  // namespace nuvra::plugins
