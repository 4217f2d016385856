#pragma once
// Libraries opened when a feature first needs them instead of at start-up, so the program's own
// start does not pay for loading and relocating them.
#include <initializer_list>
#include <mutex>
#include <string>

namespace nuvra::platform {

// Opens the first of `names` (sonames, found through the system's search path) that loads; it
// stays loaded for the rest of the run. On failure returns null and says why in `error`.
void* open_library(std::initializer_list<const char*> names, std::string& error);

// The address of `symbol` in a library from open_library; null (and `error` set) when absent.
void* library_symbol(void* library, const char* symbol, std::string& error);

// Sets `fn` to the library's function `symbol`; false (and `error` set) when absent.
template <class F>
bool resolve_function(void* library, const char* symbol, F*& fn, std::string& error) {
  fn = reinterpret_cast<F*>(library_symbol(library, symbol, error));
  return fn != nullptr;
}

// A table of a library's functions, filled once, by the first caller of ensure(), for the whole run.
template <class Table>
class LoadedOnce {
 public:
  using Loader = std::string (*)(Table&);  // fills the table; returns why it could not, or nothing

  explicit LoadedOnce(Loader loader) : loader_(loader) {}

  // Empty when the table is filled, else why it could not be: the first call's answer every time.
  const std::string& ensure() {
    std::call_once(once_, [this] { error_ = loader_(table_); });
    return error_;
  }

  // The functions; only valid after ensure() answered empty.
  const Table& table() const { return table_; }

 private:
  Loader loader_;
  std::once_flag once_;
  std::string error_;
  Table table_{};
};

}  // namespace nuvra::platform
