#pragma once
// Lyrics from the lyrics service, through a cache folder of its earlier answers. Every answer that
// carries lyrics is cached, so a track once received is answered from the disk from then on.
#include <optional>
#include <string>

#include "app/core/app.h"
#include "common/result.h"
#include "lyrics/lyrics_sheet.h"
#include "sources/catalogue_settings.h"

namespace nuvra::lyrics {

struct LrclibSettings {
  std::string host;          // https by default; a test build may point it at a fake server
  std::string user_agent;    // "Nuvra/1.1.0 (<site>; <contact>)"
  sources::AgentOptions agent;
  std::size_t reply_limit = 2u << 20;
};

// The built-in values, with a test build's overrides (NUVRA_TEST_LRCLIB_HOST, NUVRA_TEST_CA_FILE).
LrclibSettings lrclib_settings();

// The folder "lyrics" under the local data folder, created first; none when it cannot be had.
std::optional<std::string> lyrics_dir();

// Replaces "{key}.{ext}" in the cache folder; a failure is only logged.
void write_lyrics_cache(const std::string& key, const std::string& ext, const std::string& text);

// The cache, then the service. The fallback is answered in place of every negative answer and of
// every failure of the service; a sheet found in the cache or at the service wins over it.
Result<LyricsSheet> lookup_lrclib(App& app, const std::string& track_key, const std::string& artist,
                                  const std::string& title, const std::string& album, double duration,
                                  std::optional<LyricsSheet> fallback, const LrclibSettings& settings);

}  // namespace nuvra::lyrics
