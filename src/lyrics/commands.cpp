#include "lyrics/commands.h"

#include "lyrics/current_lyrics.h"

namespace nuvra {

void register_lyrics_commands(CommandTable& table) {
  // Files and the service block: the blocking pool, never the dispatcher.
  table.add("lyrics_current", [](Call& c) -> Answer {
    auto sheet = lyrics::current_lyrics(c.app, lyrics::lrclib_settings());
    if (!sheet) return sheet.take_error();
    return lyrics::to_json(*sheet);
  }, {.abort_prefix = "pobieranie tekstu zostało przerwane: ", .mode = RunMode::Pool});
}

}  // namespace nuvra
