#include "app/shared_objects.h"

namespace nuvra {

Result<void> register_shared_objects(App& app) {
  (void)app;
  return {};
}

}  // namespace nuvra
