/*
 * Builds two callbacks that turn a path into its length in seconds and its caption, and provides
 * them as one port.
 */
#include "playlist/probe/install_file_prober.h"

#include "audio/decode/opened_track.h"
#include "playlist/file_probe.h"
#include "tags/files/read_tags.h"
#include "tags/files/text.h"

namespace nuvra {

void install_file_prober(App& app) {
  FileProber prober;
  prober.probe = [](const std::string& path) -> Result<double> {
    auto info = audio::probe_track(path);
    if (!info) return info.take_error();
    return info->duration_seconds;
  };
  // Holds app by reference and looks up the tag reader at each call, so app must outlive the
  // prober.
  prober.caption = [&app](const std::string& path) {
    return tag_caption(read_tags(path, app.port<ContainerTagReading>().read), path);
  };
  app.provide(std::move(prober));
}

}  // namespace nuvra
