#pragma once
// Lyrics of a local audio file: the lyrics item of its tags, a lyrics file beside it, and, when
// those give no timed lyrics and the tags name the track fully, the lyrics service with the local
// text as its fallback.
#include <optional>
#include <string>

#include "app/core/app.h"
#include "common/result.h"
#include "lyrics/lrclib.h"
#include "lyrics/lyrics_sheet.h"

namespace nuvra::lyrics {

// A lyrics file larger than this is passed over.
inline constexpr std::size_t kMaxLyricsFile = 2u << 20;

// The audio path with its extension replaced (or appended when the name has none).
std::string sibling_path(const std::string& audio_path, const std::string& extension);

// The first of "lrc", "LRC", "srt", "SRT" beside the file that can be read (regular, within the
// size limit, valid UTF-8), parsed; none when no candidate is read or its parse yields nothing.
std::optional<LyricsSheet> lyrics_from_sibling(const std::string& path, const std::string& artist,
                                               const std::string& title);

// The error can only come from the lyrics service.
Result<LyricsSheet> lyrics_for_file(App& app, const std::string& path, double duration,
                                    const LrclibSettings& settings);

}  // namespace nuvra::lyrics
