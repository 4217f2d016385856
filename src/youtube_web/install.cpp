#include "youtube_web/install.h"

#include <memory>

#include "youtube_web/watch.h"

namespace nuvra {

Result<void> install_youtube_web(Install& in) {
  in.app.manage(std::make_shared<youtube_web::Watch>());
  return {};
}

}  // namespace nuvra
