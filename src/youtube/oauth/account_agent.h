#pragma once
// The HTTP agent of an account service's requests: a token or a page of a list is small, so every
// request ends within `deadline`.
#include <chrono>

#include "sources/catalogue_settings.h"

namespace nuvra::oauth {

sources::AgentOptions account_agent(std::chrono::milliseconds deadline);

}  // namespace nuvra::oauth
