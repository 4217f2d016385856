#pragma once
// The three text forms of lyrics: LRC (time tags; a text without any tag reads as plain lines),
// SRT subtitles, and the time notation used inside both. Pure functions, any thread.
#include <optional>
#include <string>
#include <string_view>

#include "lyrics/lyrics_sheet.h"

namespace nuvra::lyrics {

// At most this many lines of an LRC text, SRT blocks, and timed lines of one text are taken.
inline constexpr std::size_t kMaxLyricLines = 10'000;

// "mm:ss.xx" or "hh:mm:ss,xx" (a comma may stand for the point in the seconds); minutes may
// exceed 59, seconds must lie in [0, 60). Nothing inside is trimmed. Hours or minutes of infinity
// give an infinite time (a line after every other, written without a time); a time that is not a
// number does not read: it could not be ordered.
std::optional<double> parse_timestamp(std::string_view text);

// A sheet with status "ok" and the given source, or none when no line results.
std::optional<LyricsSheet> parse_lrc(std::string_view text, const std::string& source, const std::string& track_key,
                                     const std::string& artist, const std::string& title);

// A synced sheet with source "file", or none when no cue results.
std::optional<LyricsSheet> parse_srt(std::string_view text, const std::string& track_key, const std::string& artist,
                                     const std::string& title);

}  // namespace nuvra::lyrics
