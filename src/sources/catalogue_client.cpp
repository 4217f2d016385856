/*
 * Runs HTTP transfers through libcurl and turns each outcome into a response or one error
 * sentence. The three request functions differ in the arguments they hand to transfer(), which
 * sets up a handle, lets the callbacks of Transfer fill in status, headers and body, and then
 * sorts the result. The callbacks also end a transfer early by refusing data, so libcurl's own
 * result code is judged last, after the flags they left behind. fetch_json adds parsing on top,
 * and fetch_json_from_hosts repeats that over a list of hosts until one succeeds.
 */
#include "sources/catalogue_client.h"

#include <cstring>

#include "audio/http/curl_api.h"
#include "common/outside_json.h"
#include "common/plus_decimal.h"
#include "sources/reply_fields.h"

namespace nuvra::sources {

namespace {

using audio::curl;

// A header's value without the blanks around it and the line end.
std::string_view header_value(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  return value;
}

// What one transfer has seen so far; filled by the client's callbacks.
struct Transfer {
  // The most body bytes kept; on_body never lets the body grow past it, so its `limit -
  // body.size()` cannot wrap below zero.
  std::size_t limit = 0;
  OverLimit over = OverLimit::Fail;
  const AgentOptions* agent = nullptr;
  long status = 0;
  bool location = false;  // the response in progress names a redirect target
  bool final = false;     // the headers of the response whose body we read are complete
  bool too_long = false;
  bool read_errors = false;  // an error page's body is read too
  std::optional<std::uint64_t> content_length;
  CatalogueResponse response;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::uint64_t received = 0;  // bytes of every header and body so far, redirects included
  bool too_slow = false;       // ended by the headway rule

  // Called by libcurl with one header line at a time, for redirect hops and interim responses as
  // well as the last response. Returning any count other than `n` would make libcurl end the
  // transfer.
  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    t.received += n;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      const size_t space = line.find(' ');
      // The three characters after the first blank are the status: "HTTP/2 200" gives 200. A line
      // with no blank gives 0.
      t.status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
      // A status line begins a new response, so what the previous one said is dropped; otherwise a
      // redirect's Location or Content-Length would be applied to the page it leads to.
      t.location = false;
      t.final = false;
      t.content_length.reset();
      t.response.retry_after.reset();
    } else if (line.size() >= 9 && strncasecmp(line.data(), "location:", 9) == 0) {
      t.location = true;
    } else if (line.size() >= 15 && strncasecmp(line.data(), "content-length:", 15) == 0) {
      t.content_length = plus_decimal(header_value(line.substr(15)));
    } else if (line.size() >= 12 && strncasecmp(line.data(), "retry-after:", 12) == 0) {
      t.response.retry_after = std::string(header_value(line.substr(12)));
    } else if (line == "\r\n" || line == "\n") {
      // An empty line ends the headers of an interim response too (100 Continue), and the real
      // answer is still to come after it.
      const bool interim = t.status < 200;
      // A 302 with a Location is a mere hop while redirects are followed, so it does not count as
      // final; running out of allowed redirects is therefore reported as no answer. With following
      // off, or without a Location, the same 302 is the final response.
      const bool followed = t.status >= 300 && t.status < 400 && t.location && t.agent->follow_redirects;
      if (!interim && !followed) t.final = true;
    }
    return n;
  }

  // Returning 0 for a non-empty piece makes libcurl stop with a write error; the reason is left in
  // the flags, or in the status for an error page, and transfer() looks at those before the result
  // code.
  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    t.received += n;
    t.final = true;
    // An error page is not read unless asked for: its status is the answer.
    if (t.status >= 400 && !t.read_errors) return 0;
    // A declared length over the limit is refused before anything is stored. Under OverLimit::Cut
    // the length does not matter, since the first `limit` bytes are wanted anyway.
    if (t.over == OverLimit::Fail && t.content_length && *t.content_length > t.limit) {
      t.too_long = true;
      return 0;
    }
    std::string& body = t.response.body;
    // A body of exactly `limit` bytes passes, as `n` may equal `room`; one byte more takes the
    // branch below. With a limit of 10 and 8 bytes held, a piece of 5 adds 2 and ends the
    // transfer.
    const size_t room = t.limit - body.size();
    if (n > room) {
      body.append(data, room);
      if (t.over == OverLimit::Cut) t.response.cut = true;
      else t.too_long = true;
      return 0;
    }
    body.append(data, n);
    return n;
  }

  // libcurl calls this regularly, also while no data arrives, so an abort is noticed on a silent
  // connection too. A non-zero result ends the transfer.
  static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.agent->abort && t.agent->abort->load()) return 1;
    // A whole-request limit already bounds the time, so the headway rule applies just when there
    // is none.
    if (t.agent->deadline.count() > 0) return 0;
    const auto ran = std::chrono::steady_clock::now() - t.started;
    if (ran < t.agent->headway_grace) return 0;
    const double seconds = std::chrono::duration<double>(ran).count();
    // The average runs from the start, not over a recent window: with the default 60 s grace and
    // 1024 bytes a second, 61,440 bytes must have come by the first check at 60 s.
    if (static_cast<double>(t.received) >= static_cast<double>(t.agent->headway_rate) * seconds) return 0;
    t.too_slow = true;
    return 1;
  }
};

// Whole mebibytes are shown as such, other sizes in bytes: 16777216 gives "16 MiB", 1500 gives
// "1500 B".
std::string mib_text(std::size_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " B";
}

}  // namespace

namespace {

// The one path for all requests. `request` is null for a plain GET; when given, it adds method,
// headers and body and makes error pages readable. `status_is_answer` decides whether a plain
// GET's status of 400 or above is a response or an error.
Result<CatalogueResponse> transfer(const std::string& address, const AgentOptions& agent, std::size_t limit,
                                   OverLimit over, bool status_is_answer, const WebRequest* request = nullptr) {
  const std::string no_answer = "brak połączenia z serwerem: ";
  if (auto loaded = audio::load_curl(); !loaded) return fail(no_answer + loaded.error());
  CURL* easy = curl().easy_init();
  if (!easy) return fail(no_answer + "out of memory");
  Transfer t;
  t.limit = limit;
  t.over = over;
  t.agent = &agent;
  t.read_errors = request != nullptr;
  // libcurl writes here during the transfer, so the buffer has to outlive the handle; it stays
  // empty when there is no detail to tell.
  char error_buffer[CURL_ERROR_SIZE] = {0};
  // The options below point into `t`, `agent` and `error_buffer`, which live until the handle is
  // cleaned up. The read time-out is rounded up to whole seconds and is at least 1, because 0
  // would switch libcurl's low-speed check off: 20'000 ms gives 20, 1 ms gives 1.
  auto set = curl().easy_setopt;
  set(easy, CURLOPT_URL, address.c_str());
  set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(easy, CURLOPT_FOLLOWLOCATION, agent.follow_redirects ? 1L : 0L);
  set(easy, CURLOPT_MAXREDIRS, agent.max_redirects);
  set(easy, CURLOPT_USERAGENT, agent.user_agent.c_str());
  set(easy, CURLOPT_NOSIGNAL, 1L);
  set(easy, CURLOPT_FORBID_REUSE, 1L);
  set(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(agent.connect_timeout.count()));
  set(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(agent.deadline.count()));
  set(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>((agent.read_timeout.count() + 999) / 1000)));
  if (agent.ca_file) set(easy, CURLOPT_CAINFO, agent.ca_file->c_str());
  set(easy, CURLOPT_ERRORBUFFER, error_buffer);
  set(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  set(easy, CURLOPT_HEADERDATA, &t);
  set(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  set(easy, CURLOPT_WRITEDATA, &t);
  set(easy, CURLOPT_NOPROGRESS, 0L);
  set(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
  set(easy, CURLOPT_XFERINFODATA, &t);
  // libcurl uses this list without copying it, so it is freed after the handle is gone.
  curl_slist* headers = nullptr;
  if (request) {
    for (const std::string& h : request->headers) headers = curl().slist_append(headers, h.c_str());
    if (headers) set(easy, CURLOPT_HTTPHEADER, headers);
    // The explicit size lets a body hold zero bytes. libcurl does not copy the text, so the
    // caller's request must stay unchanged until the transfer ends.
    if (request->body) {
      set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body->size()));
      set(easy, CURLOPT_POSTFIELDS, request->body->c_str());
    }
    // Setting a body turns the request into a POST, so another method such as PUT has to be named
    // over that.
    if (request->method != "GET" && request->method != "POST")
      set(easy, CURLOPT_CUSTOMREQUEST, request->method.c_str());
  }
  const CURLcode code = curl().easy_perform(easy);
  long status = 0;
  curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  char* redirect = nullptr;
  // The address belongs to the handle and is copied before the cleanup below frees it.
  if (!agent.follow_redirects && curl().easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
    t.response.location = std::string(redirect);
  curl().easy_cleanup(easy);
  if (headers) curl().slist_free_all(headers);
  if (status == 0) status = t.status;
  // The headway rule comes first, because libcurl would just report that a callback stopped the
  // transfer. Otherwise its detailed message is preferred to the general text for the code.
  const std::string cause =
      t.too_slow ? "Operation too slow. Less than " + std::to_string(agent.headway_rate) + " bytes/sec on average since the start, after " +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(agent.headway_grace).count()) + " seconds"
                 : error_buffer[0] ? std::string(error_buffer) : std::string(curl().easy_strerror(code));

  // Comes before the test of `code`: on_body refused the error page, so libcurl may report a write
  // error although the server answered properly.
  if (t.final && status >= 400 && !request) {
    if (!status_is_answer) return fail("serwer odpowiedział błędem " + std::to_string(status));
    CatalogueResponse response;
    response.status = status;
    response.retry_after = std::move(t.response.retry_after);
    return response;
  }
  CatalogueResponse response = std::move(t.response);
  response.status = status;
  // The write error here is the cut that the caller asked for, so it is a success.
  if (response.cut) return response;
  if (t.too_long) {
    response.too_long = true;
    response.body_error = "odpowiedź jest dłuższa niż " + mib_text(limit);
    return response;
  }
  // `final` divides the failures: before the final headers there is no answer at all, after them
  // the response stands, with the part of the body that came and the reason it stopped.
  if (code != CURLE_OK) {
    if (!t.final) return fail(no_answer + cause);
    response.body_error = cause;
  }
  return response;
}

}  // namespace

Result<CatalogueResponse> catalogue_get(const std::string& address, const AgentOptions& agent,
                                        std::size_t limit, OverLimit over) {
  return transfer(address, agent, limit, over, false);
}

Result<CatalogueResponse> catalogue_get_any_status(const std::string& address, const AgentOptions& agent,
                                                   std::size_t limit) {
  return transfer(address, agent, limit, OverLimit::Fail, true);
}

// Handing over the request is what has error pages read and returned with their status.
Result<CatalogueResponse> web_request(const std::string& address, const WebRequest& request,
                                      const AgentOptions& agent) {
  return transfer(address, agent, agent.json_limit, OverLimit::Fail, true, &request);
}

// A body that broke off is reported before parsing, so its real cause is not hidden behind a
// syntax error.
Result<Json> fetch_json(const std::string& address, const AgentOptions& agent) {
  auto response = catalogue_get(address, agent, agent.json_limit);
  if (!response) return response.take_error();
  const std::string unreadable = "nieczytelna odpowiedź serwera: ";
  if (response->body_error) return fail(unreadable + *response->body_error);
  // Valid JSON of any shape, with any number and any escape, is a reply.
  auto reply = parse_outside_json(response->body);
  if (!reply) return fail(unreadable + reply.error());
  return reply;
}

// None means that the reply reports no failure; an empty text still means a failure, so callers
// test for presence, not for content.
std::optional<std::string> jamendo_error(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto headers = reply.find("headers");
  if (headers == reply.end() || !headers->is_object()) return std::nullopt;
  auto status = headers->find("status");
  if (status == headers->end() || !status->is_string() || status->get_ref<const std::string&>() != "failed")
    return std::nullopt;
  return text_field(*headers, "error_message");
}

// Any failure of a host, be it a refused connection, an error status or unreadable JSON, moves on
// to the next. The hosts are tried one after another, so their waiting times add up.
Result<HostReply> fetch_json_from_hosts(const std::vector<std::string>& hosts, const std::string& path,
                                        const QueryPairs& pairs, const AgentOptions& agent) {
  // The result when `hosts` is empty and the loop never runs.
  std::string last_error = "brak połączenia z serwerem: nie ma żadnego serwera";
  for (const std::string& host : hosts) {
    auto address = build_url(host + path, pairs);
    if (!address) return address.take_error();
    auto reply = fetch_json(*address, agent);
    if (reply) return HostReply{std::move(*reply), host};
    last_error = reply.error();
  }
  return fail(last_error);
}

}  // namespace nuvra::sources
