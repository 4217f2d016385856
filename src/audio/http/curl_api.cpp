/*
 * Resolves the HTTP client's functions from a shared library into one table and then initialises
 * the client globally. load_curl() must have succeeded before curl() is used, since the table's
 * pointers start out null.
 */
#include "audio/http/curl_api.h"

#include "platform/shared_library.h"

namespace nuvra::audio {

namespace {

// An empty string means success; any other is the message load_curl() fails with.
std::string load(CurlApi& api) {
  const std::string prefix = "nie mogę wczytać biblioteki HTTP: ";
  std::string why;
  void* lib = platform::open_library({"libcurl.so.4", "libcurl-gnutls.so.4"}, why);
  if (!lib) return prefix + why;
#define NUVRA_CURL_RESOLVE(member, name) \
  if (!platform::resolve_function(lib, #name, api.member, why)) return prefix + why;
  NUVRA_CURL_FUNCTIONS(NUVRA_CURL_RESOLVE)
#undef NUVRA_CURL_RESOLVE
  if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return "nie mogę uruchomić biblioteki HTTP";
  return {};
}

platform::LoadedOnce<CurlApi> client(&load);

}  // namespace

Result<void> load_curl() {
  if (const std::string& why = client.ensure(); !why.empty()) return fail(why);
  return {};
}

const CurlApi& curl() { return client.table(); }

}  // namespace nuvra::audio
