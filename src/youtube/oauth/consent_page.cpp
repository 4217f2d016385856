#include "youtube/oauth/consent_page.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

// The stand-in browsers not joined yet. One left at the end of the run is let go, as a detached
// thread would be.
struct StandInBrowsers {
  std::mutex mutex;
  std::vector<std::thread> threads;
  ~StandInBrowsers() {
    for (auto& t : threads) t.detach();
  }
};

StandInBrowsers& stand_in_browsers() {
  static StandInBrowsers browsers;
  return browsers;
}

}  // namespace
#endif

bool open_consent_page(App& app, const std::string& address, const sources::AgentOptions& agent, std::string* cause) {
#ifdef NUVRA_TEST_HOOKS
  if (const char* v = std::getenv("NUVRA_TEST_CONSENT_BROWSER"); v && std::strcmp(v, "follow") == 0) {
    auto& browsers = stand_in_browsers();
    std::lock_guard lock(browsers.mutex);
    try {
      browsers.threads.emplace_back([address, agent] {
        tasks::set_thread_name("consent-browser");
        follow_consent(address, agent);
      });
    } catch (const std::system_error&) {
      if (cause) *cause = "nie mogę uruchomić wątku";
      return false;
    }
    return true;
  }
#else
  (void)agent;
#endif
  return app.fw().open_uri(address, cause);
}

void join_stand_in_browsers() {
#ifdef NUVRA_TEST_HOOKS
  std::vector<std::thread> running;
  {
    auto& browsers = stand_in_browsers();
    std::lock_guard lock(browsers.mutex);
    running.swap(browsers.threads);
  }
  for (auto& t : running) t.join();
#endif
}

}  // namespace nuvra::oauth
