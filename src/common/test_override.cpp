/*
 * Reads the environment only when NUVRA_TEST_HOOKS is defined; otherwise every look-up gives null.
 */
#include "common/test_override.h"

#include <cstdlib>

namespace nuvra {

const char* test_override([[maybe_unused]] const char* name) {
#ifdef NUVRA_TEST_HOOKS
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
#else
  return nullptr;
#endif
}

}  // namespace nuvra
