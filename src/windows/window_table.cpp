#include "windows/window_table.h"

#include <string>

namespace nuvra {

namespace {
constexpr AuxWindowSpec kWindows[] = {
    {"tube", "EKRAN", 420, 300, 280, 200, false},
    {"about", "Nuvra", 420, 460, 340, 300, false},
    {"lyrics", "TEKST", 420, 500, 300, 260, false},
    {"library", "PLAYLISTS", 360, 420, 300, 240, false},
    {"options", "OPCJE", 460, 520, 380, 320, false},
    {"playlist", "PLAYLIST", 440, 300, 360, 160, false},
    {"cassette", "KASETA", 480, 340, 480, 340, true},
    {"equalizer", "KOREKTOR", 440, 340, 440, 340, true},
    {"turntable", "GRAMOFON", 480, 360, 480, 360, true},
};
}  // namespace

const AuxWindowSpec* find_aux_window(std::string_view label) {
  for (const auto& w : kWindows)
    if (w.label == label) return &w;
  return nullptr;
}

platform::WindowConfig aux_window_config(const AuxWindowSpec& spec) {
  platform::WindowConfig c;
  c.label = std::string(spec.label);
  c.page = "index.html";
  c.title = std::string(spec.title);
  c.width = spec.width;
  c.height = spec.height;
  c.min_width = spec.min_width;
  c.min_height = spec.min_height;
  if (spec.fixed) {
    c.max_width = spec.width;
    c.max_height = spec.height;
  }
  c.resizable = !spec.fixed;
  c.maximizable = false;
  c.decorations = false;
  c.transparent = true;
  c.skip_taskbar = true;
  c.visible = false;
  c.focus = false;
  // The screen window runs visualisations that are not ours: a hang there must stop no other
  // window, and the screen watchdog must be able to end it.
  c.own_process = c.label == "tube";
  // The screen's visualisations and the cassette draw with WebGL.
  c.gl = c.label == "tube" || c.label == "cassette";
  // No position: the framework centres the new window on the screen.
  return c;
}

}  // namespace nuvra
