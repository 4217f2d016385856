#include "youtube/oauth/consent_page.h"

#include <cstdlib>
#include <cstring>

#include "platform/framework.h"
#include "platform/log.h"
#include "platform/tasks.h"
#include "sources/catalogue_client.h"

namespace nuvra::oauth {

#ifdef NUVRA_TEST_HOOKS
namespace {

// What a browser does with the consent page of a stand-in service that grants at once: the
// service's redirect is followed to the listener on this machine.
void follow_consent(const std::string& address, sources::AgentOptions agent) {
  agent.follow_redirects = false;
  sources::WebRequest get;
  auto consent = sources::web_request(address, get, agent);
  if (!consent || !consent->location) {
    log::warn("nuvra_lib::oauth", "zastępcza przeglądarka: brak przekierowania ze strony zgody");
    return;
  }
  const std::string& target = *consent->location;
  if (!target.starts_with("http://127.0.0.1:")) {
    log::warn("nuvra_lib::oauth", "zastępcza przeglądarka: przekierowanie poza ten komputer");
    return;
  }
  (void)sources::web_request(target, get, agent);
}

}  // namespace
#endif

bool open_consent_page(App& app, const std::string& address, const sources::AgentOptions& agent, std::string* cause) {
#ifdef NUVRA_TEST_HOOKS
  if (const char* v = std::getenv("NUVRA_TEST_CONSENT_BROWSER"); v && std::strcmp(v, "follow") == 0) {
    if (tasks::spawn_thread("consent-browser", [address, agent] { follow_consent(address, agent); })) return true;
    if (cause) *cause = "nie mogę uruchomić wątku";
    return false;
  }
#else
  (void)agent;
#endif
  return app.fw().open_uri(address, cause);
}

}  // namespace nuvra::oauth
