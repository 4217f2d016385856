/*
 * Wraps dlopen and dlsym so that failures come back as text; no handle is closed here.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace nuvra::platform {

void* open_library(std::initializer_list<const char*> names, std::string& error) {
  error.clear();
  for (const char* name : names) {
    // Local binding: the library's symbols must not interpose on anything already loaded.
    if (void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
      error.clear();
      return lib;
    }
    // Each failed name adds its reason, joined by "; ", and a later success clears them all.
    const char* why = dlerror();
    if (!error.empty()) error += "; ";
    error += why ? why : name;
  }
  return nullptr;
}

void* library_symbol(void* library, const char* symbol, std::string& error) {
  // Drops any older error, so that the text read after dlsym belongs to this lookup.
  dlerror();
  void* address = dlsym(library, symbol);
  if (!address) {
    const char* why = dlerror();
    error = why ? why : std::string("brak symbolu ") + symbol;
  }
  return address;
}

}  // namespace nuvra::platform
