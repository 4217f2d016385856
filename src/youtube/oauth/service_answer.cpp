/*
 * Turns one request's outcome into a JSON value or an error. The transport is tested first, then
 * the status, then the body, so a status of 400 or above gets the service's own refusal even when
 * its body could not be read.
 */
#include "youtube/oauth/service_answer.h"

#include "common/outside_json.h"

namespace nuvra::oauth {

namespace {
// The catalogue client's own wording of a missing answer, replaced by the accounts' shorter one.
constexpr std::string_view kNoAnswer = "brak połączenia z serwerem: ";
}  // namespace

Json body_json(const std::string& body) {
  auto json = parse_outside_json(body);
  return json ? std::move(*json) : Json(nullptr);
}

Result<Json> read_service_answer(const Result<sources::CatalogueResponse>& outcome, const Refusal& refusal) {
  if (!outcome) {
    std::string cause = outcome.error();
    // Without this cut the message would name the missing connection twice: "brak połączenia z
    // serwerem: timeout" ends up as "brak połączenia: timeout".
    if (cause.starts_with(kNoAnswer)) cause = cause.substr(kNoAnswer.size());
    return fail("brak połączenia: " + cause);
  }
  const auto& r = *outcome;
  if (r.status >= 400) return refusal(r.status, r.body_error ? std::string() : r.body);
  if (r.body_error) return fail("zła odpowiedź: " + *r.body_error);
  auto json = parse_outside_json(r.body);
  if (!json) return fail("zła odpowiedź: " + json.error());
  return json;
}

}  // namespace nuvra::oauth
