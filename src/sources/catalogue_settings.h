#pragma once
// The settings of every catalogue request: the service hosts (all https) and the HTTP agent's
// limits. A release build always uses the defaults; a test build also reads overrides from the
// environment so that tests reach fake servers on 127.0.0.1 over real TLS.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuvra::sources {

struct CatalogueHosts {
  std::vector<std::string> radio;   // the station directory's four interchangeable mirrors
  std::vector<std::string> audius;  // the API host, then two discovery providers
  std::string jamendo;
  std::string archive;              // search, item metadata and downloads
  std::string itunes;               // the podcast search
  // The maker's catalogue of skin and add-on packages ("/files/nuvra/skins/", "/files/nuvra/
  // plugins/"): scheme, host and, in a test build only, a port.
  std::string maker;
};

struct AgentOptions {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{10'000};
  // No byte for this long ends the transfer.
  std::chrono::milliseconds read_timeout{20'000};
  // The whole request (connection, redirects and body) may take no longer than this; zero: no
  // limit, as for every catalogue request, whose bodies may take minutes on a slow line.
  std::chrono::milliseconds deadline{0};
  // Without a whole-request limit, a server that drips a byte now and then would hold a pool
  // thread for ever: once the request has run `headway_grace`, it is ended as soon as it has
  // averaged less than `headway_rate` bytes a second since it began. A steady download, however
  // slow its line, stays far above that.
  std::chrono::milliseconds headway_grace{60'000};
  std::size_t headway_rate = 1024;
  long max_redirects = 20;
  // Off: a redirect is the answer (its status and `location`), for callers that check every hop.
  bool follow_redirects = true;
  // A JSON reply longer than this is refused.
  std::size_t json_limit = 16u << 20;
  // Certificate authorities other than the system's (a test build's fake servers only).
  std::optional<std::string> ca_file;
  // Set from any thread to end the transfer at once.
  std::shared_ptr<std::atomic<bool>> abort;
};

struct CatalogueSettings {
  CatalogueHosts hosts;
  AgentOptions agent;
  std::string jamendo_portal;  // shown in the panel's key note
};

// The built-in values.
CatalogueSettings default_catalogue_settings();

// What the commands use: the defaults, with a test build's environment overrides applied
// (NUVRA_TEST_RADIO_HOSTS and NUVRA_TEST_AUDIUS_HOSTS as comma-separated lists,
// NUVRA_TEST_JAMENDO_HOST, NUVRA_TEST_ARCHIVE_HOST, NUVRA_TEST_ITUNES_HOST, NUVRA_TEST_MAKER_HOST,
// NUVRA_TEST_CA_FILE).
CatalogueSettings catalogue_settings();

}  // namespace nuvra::sources
