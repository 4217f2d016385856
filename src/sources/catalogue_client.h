#pragma once
// The catalogue client: one GET per call with the agent's settings, the reply read as JSON, the
// Jamendo error report, and the loop over a service's interchangeable hosts. Every failure becomes
// one Polish sentence that travels unchanged to the window. The calls block; they run on the
// blocking pool and share nothing, so any number may run at once.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "sources/catalogue_settings.h"
#include "sources/web_address.h"

namespace nuvra::sources {

struct CatalogueResponse {
  long status = 0;
  std::string body;
  bool cut = false;                       // the body went on past the limit and was cut there
  bool too_long = false;                  // OverLimit::Fail: the body (or its length) was over it
  std::optional<std::string> body_error;  // the body could not be read to its end: why
  std::optional<std::string> retry_after;  // the final response's Retry-After text, as it came
  // A redirect that was not followed (AgentOptions::follow_redirects off): its target, made
  // absolute against the address asked.
  std::optional<std::string> location;
};

enum class OverLimit { Fail, Cut };

// GET of the address. Errors: "serwer odpowiedział błędem {status}" for a final status of 400 or
// above; "brak połączenia z serwerem: {cause}" when no final response arrives (resolution,
// connection, TLS, time-outs, more than the allowed redirects, a scheme other than http(s)).
// A failure while the body is read is not an error here but `body_error`, for the caller to word;
// a body longer than `limit` is cut there (OverLimit::Cut) or reported in `body_error` (at once,
// before any of it is read, when the response's Content-Length says so).
Result<CatalogueResponse> catalogue_get(const std::string& address, const AgentOptions& agent,
                                        std::size_t limit, OverLimit over = OverLimit::Fail);

// As catalogue_get, but a final status of 400 or above is the response (its body left unread)
// rather than an error, for callers that tell statuses apart (404 is "nothing", 429 "wait").
Result<CatalogueResponse> catalogue_get_any_status(const std::string& address, const AgentOptions& agent,
                                                   std::size_t limit);

// A request of any method with headers and a body, for services that word their refusals in the
// error page: every final status is the response and its body is read too (at most
// agent.json_limit bytes, else `body_error`). Errors: "brak połączenia z serwerem: {cause}"
// when no final response arrives.
struct WebRequest {
  std::string method = "GET";
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;   // sent as it is (POST unless `method` says otherwise)
};
Result<CatalogueResponse> web_request(const std::string& address, const WebRequest& request,
                                      const AgentOptions& agent);

// catalogue_get, then the whole body (at most agent.json_limit bytes) as one JSON value of any
// shape, read as JSON from outside is (common/outside_json.h). Errors: catalogue_get's, or
// "nieczytelna odpowiedź serwera: {cause}".
Result<Json> fetch_json(const std::string& address, const AgentOptions& agent);

// The Jamendo API's report of a failure inside a successful reply: when `headers.status` is
// exactly "failed", its trimmed `error_message` ("" when missing or not a string).
std::optional<std::string> jamendo_error(const Json& reply);

// A reply together with the host that gave it.
struct HostReply {
  Json reply;
  std::string host;
};

// Asks the hosts in order, each with `path` appended and the pairs added by build_url: a build
// failure ends the loop at once; the first host whose fetch succeeds gives the reply; when all
// fail, the last host's error is the result.
Result<HostReply> fetch_json_from_hosts(const std::vector<std::string>& hosts, const std::string& path,
                                        const QueryPairs& pairs, const AgentOptions& agent);

}  // namespace nuvra::sources
