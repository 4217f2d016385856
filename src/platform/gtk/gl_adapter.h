#pragma once
// The name of the GL adapter of the display, as its driver reports it ("llvmpipe (LLVM 15.0.6,
// 256 bits)", "AMD Radeon RX 6600 (radeonsi, navi23, …)"); empty when no GL context can be made.
// WebKit masks the adapter's name from pages, so the screen window learns it from here.
#include <string>

namespace nuvra::platform::gtk {

// [main] Asked once: the first call makes a GL context on a hidden window; later calls answer
// the same name.
std::string display_gl_adapter();

}  // namespace nuvra::platform::gtk
