#include "youtube/install.h"

#include <memory>

#include "youtube/youtube.h"

namespace nuvra {

// When the account is built, this installer also provides YoutubeQueueMark
// (library/library_hooks.h).
Result<void> install_youtube(Install& in) {
  in.app.manage(std::make_shared<Youtube>());
  return {};
}

}  // namespace nuvra
