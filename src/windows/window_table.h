#pragma once
// The auxiliary windows that the backend creates on demand: titles, sizes and how each may be
// resized. Sizes are logical pixels; the framework scales them by the monitor's factor.
#include <string_view>

#include "platform/framework.h"

namespace nuvra {

struct AuxWindowSpec {
  std::string_view label;
  std::string_view title;
  double width, height;          // inner size
  double min_width, min_height;
  bool fixed;                    // not resizable; the maximum size equals the inner size
};

// The row of an auxiliary window, or none for any other label.
const AuxWindowSpec* find_aux_window(std::string_view label);

// How the window is created: hidden, transparent, undecorated, off the taskbar, centred.
platform::WindowConfig aux_window_config(const AuxWindowSpec& spec);

// The window `youtube-web` holds two pages and is left out wherever only one-page windows count.
inline bool is_page_window(std::string_view label) { return label != "youtube-web"; }

}  // namespace nuvra
