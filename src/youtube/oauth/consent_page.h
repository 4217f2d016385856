#pragma once
// Opening a sign-in's consent page in the user's default browser (the desktop's launcher for web
// links, never a shell).
//
// A test build given NUVRA_TEST_CONSENT_BROWSER=follow has no browser to open: it acts as one,
// following the consent address with the HTTP client (a stand-in service answers with the
// redirect to the loopback listener) and delivering that redirect to the listener, on a thread of
// its own so that the caller can go on to wait for it. That thread can outlive the sign-in (a
// sign-out ends the sign-in while the consent page is still loading), so whoever ends the process
// otherwise than with _exit joins it first: the process's exit handlers tear down the TLS library
// that it may still be using.
#include <string>

#include "app/core/app.h"
#include "sources/catalogue_settings.h"

namespace nuvra::oauth {

// False with the cause when the launcher refuses.
bool open_consent_page(App& app, const std::string& address, const sources::AgentOptions& agent, std::string* cause);

// Returns once every stand-in browser started so far has ended (their requests have the agent's
// time limits). Returns at once in a build without them.
void join_stand_in_browsers();

}  // namespace nuvra::oauth
