#include "youtube/oauth/service_answer.h"

namespace nuvra::oauth {

namespace {
// The catalogue client's own wording of a missing answer, replaced by the accounts' shorter one.
constexpr std::string_view kNoAnswer = "brak połączenia z serwerem: ";
}  // namespace

Json body_json(const std::string& body) {
  try {
    return Json::parse(body);
  } catch (const Json::exception&) {
    return nullptr;
  }
}

Result<Json> read_service_answer(const Result<sources::CatalogueResponse>& outcome, const Refusal& refusal) {
  if (!outcome) {
    std::string cause = outcome.error();
    if (cause.starts_with(kNoAnswer)) cause = cause.substr(kNoAnswer.size());
    return fail("brak połączenia: " + cause);
  }
  const auto& r = *outcome;
  if (r.status >= 400) return refusal(r.status, r.body_error ? std::string() : r.body);
  if (r.body_error) return fail("zła odpowiedź: " + *r.body_error);
  try {
    return Json::parse(r.body);
  } catch (const Json::exception& e) {
    return fail(std::string("zła odpowiedź: ") + e.what());
  }
}

}  // namespace nuvra::oauth
