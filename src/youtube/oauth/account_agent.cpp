/*
 * Starts from the catalogue's default agent and overrides time-outs, redirects and JSON limit;
 * other fields keep their defaults.
 */
#include "youtube/oauth/account_agent.h"

namespace nuvra::oauth {

sources::AgentOptions account_agent(std::chrono::milliseconds deadline) {
  sources::AgentOptions agent = sources::default_catalogue_settings().agent;
  agent.connect_timeout = std::chrono::milliseconds(10'000);
  agent.read_timeout = std::chrono::milliseconds(15'000);
  agent.deadline = deadline;
  agent.max_redirects = 5;
  // 8 × 1,048,576 = 8,388,608.
  agent.json_limit = 8u << 20;
  return agent;
}

}  // namespace nuvra::oauth
