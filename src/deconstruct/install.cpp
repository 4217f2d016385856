#include "deconstruct/install.h"

#include <memory>

#include "deconstruct/deconstruct.h"

namespace nuvra {

// The command `deconstruct` comes with the feature; audio_load reaches it through the port
// audio::TrackLoaded once this installer provides it.
Result<void> install_deconstruct(Install& in) {
  in.app.manage(std::make_shared<Deconstruct>());
  return {};
}

}  // namespace nuvra
