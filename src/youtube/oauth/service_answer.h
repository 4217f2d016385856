#pragma once
// Reading the answer of an account service's request (a token endpoint, a web API) into its JSON
// value or one Polish message. Both services word a missing answer and a broken one alike and
// differ only in how they word a refusal.
#include <functional>

#include "common/json.h"
#include "common/result.h"
#include "sources/catalogue_client.h"

namespace nuvra::oauth {

// The refusal of a status of 400 or above, from the status and the body (an unreadable body as
// the empty text).
using Refusal = std::function<Error(long status, const std::string& body)>;

// "brak połączenia: {cause}" when no answer came; `refusal` for a status of 400 or above; "zła
// odpowiedź: {cause}" for a success whose body is not JSON (or could not be read); else the value.
Result<Json> read_service_answer(const Result<sources::CatalogueResponse>& outcome, const Refusal& refusal);

// The body as a JSON value; null when it is not JSON.
Json body_json(const std::string& body);

}  // namespace nuvra::oauth
