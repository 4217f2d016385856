#pragma once
// The YouTube player bridge: the page server on the loopback interface and its address.
#include <string>

#include "common/result.h"
#include "platform/page_server.h"
#include "youtube_player/player_url.h"

namespace nuvra::youtube_player {

struct BridgeOptions {
  std::string host = "127.0.0.1";
  // Appended to the page address: test builds name the stand-in video site here ("?site=…").
  std::string query;
  platform::PageServerLimits limits;
};

// Binds host:0, starts the thread "youtube-player" that serves the page, and answers the page's
// address "http://127.0.0.1:<port>/". The errors name the step that failed and its cause.
Result<PlayerUrl> start_youtube_bridge(const BridgeOptions& options = {});

// The options of this build: the stand-in site of a test build goes into the query.
BridgeOptions bridge_options();

}  // namespace nuvra::youtube_player
