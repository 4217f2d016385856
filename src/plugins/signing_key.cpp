/*
 * Returns the key built into the program, which a non-empty environment variable replaces under
 * NUVRA_TEST_HOOKS.
 */
#include "plugins/signing_key.h"

#include <cstdlib>

namespace nuvra::plugins {

std::string signing_key_text() {
#ifdef NUVRA_TEST_HOOKS
  if (const char* v = std::getenv("NUVRA_TEST_PLUGIN_KEY"); v && *v) return v;
#endif
  return NUVRA_PLUGIN_SIGNING_KEY;
}

}  // namespace nuvra::plugins
