#pragma once
// The HTTP client's functions, loaded on the first stream opened rather than at start-up: the
// client and the libraries it pulls in are not needed until a session plays from the internet.
#include <curl/curl.h>

#include "common/result.h"

namespace nuvra::audio {

// Each function under the name we call it by (the client's own names can be macros).
#define NUVRA_CURL_FUNCTIONS(X)                                                                       \
  X(global_init, curl_global_init) X(easy_init, curl_easy_init) X(easy_setopt, curl_easy_setopt)      \
  X(easy_pause, curl_easy_pause) X(easy_cleanup, curl_easy_cleanup) X(easy_strerror, curl_easy_strerror) \
  X(multi_init, curl_multi_init) X(multi_add_handle, curl_multi_add_handle)                          \
  X(multi_remove_handle, curl_multi_remove_handle) X(multi_cleanup, curl_multi_cleanup)              \
  X(multi_perform, curl_multi_perform) X(multi_info_read, curl_multi_info_read)                      \
  X(multi_poll, curl_multi_poll) X(slist_append, curl_slist_append) X(slist_free_all, curl_slist_free_all) \
  X(easy_perform, curl_easy_perform) X(easy_getinfo, curl_easy_getinfo)

struct CurlApi {
#define NUVRA_CURL_MEMBER(member, name) decltype(&::name) member = nullptr;
  NUVRA_CURL_FUNCTIONS(NUVRA_CURL_MEMBER)
#undef NUVRA_CURL_MEMBER
};

// Loads and initialises the client once; later calls give the first call's answer. Opening a
// stream calls this first.
Result<void> load_curl();

// The loaded functions. Only code reached through a stream that load_curl() let open calls this.
const CurlApi& curl();

}  // namespace nuvra::audio
