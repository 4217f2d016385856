#include "lyrics/install.h"

#include <memory>

#include "lyrics/lyrics.h"

namespace nuvra {

// When `lyrics_current` is built, its row answers an abnormal end with
// {.abort_prefix = "pobieranie tekstu zostało przerwane: "}.
Result<void> install_lyrics(Install& in) {
  in.app.manage(std::make_shared<Lyrics>());
  return {};
}

}  // namespace nuvra
