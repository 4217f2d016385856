/*
 * Plugs open_track_packets into the clip cutter as its packet source.
 */
#include "clip/install.h"

#include "clip/cut_clip.h"
#include "clip/track_packets.h"

namespace nuvra {

Result<void> install_clip(Install& in) {
  install_clip_cutter(in.app, open_track_packets);
  return {};
}

}  // namespace nuvra
