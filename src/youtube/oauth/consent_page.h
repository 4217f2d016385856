#pragma once
// Opening a sign-in's consent page in the user's default browser (the desktop's launcher for web
// links, never a shell).
//
// A test build given NUVRA_TEST_CONSENT_BROWSER=follow has no browser to open: it acts as one,
// following the consent address with the HTTP client (a stand-in service answers with the
// redirect to the loopback listener) and delivering that redirect to the listener, on a thread of
// its own so that the caller can go on to wait for it.
#include <string>

#include "app/core/app.h"
#include "sources/catalogue_settings.h"

namespace nuvra::oauth {

// False with the cause when the launcher refuses.
bool open_consent_page(App& app, const std::string& address, const sources::AgentOptions& agent, std::string* cause);

}  // namespace nuvra::oauth
