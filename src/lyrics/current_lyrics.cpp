/*
 * Picks the way to find lyrics from the source of the queue's current entry. Local files go to the
 * tag and file search, Spotify tracks are first looked up for their tags and then sent to the
 * lyrics service, and the other sources get a status sheet at once.
 */
#include "lyrics/current_lyrics.h"

#include <algorithm>

#include "lyrics/local_files.h"
#include "lyrics/spotify_track.h"
#include "playlist/playlist.h"
#include "tags/files/text.h"

namespace nuvra::lyrics {

namespace {

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

Result<LyricsSheet> lyrics_for_spotify(App& app, const std::string& path, const std::string& title,
                                       const LrclibSettings& settings) {
  constexpr std::string_view kPrefix = "spotify:track:";
  const std::string id = path.starts_with(kPrefix) ? path.substr(kPrefix.size()) : std::string();
  // all_of is true for an empty id, so emptiness is tested separately; nothing but ASCII letters
  // and digits reaches the lookup.
  if (id.empty() || !std::all_of(id.begin(), id.end(), ascii_alnum))
    return lyrics_status("not-found", path, "", title);
  auto track = app.port<SpotifyTrackLookup>().fetch(app, id);
  if (!track) return track.take_error();
  const std::string artists = trim_unicode(track->artist);
  const std::string name = trim_unicode(track->title);
  const std::string album = trim_unicode(track->album);
  // The service is asked with all four values, so one missing value ends here without a request.
  if (artists.empty() || name.empty() || album.empty() || track->duration <= 0)
    return lyrics_status("missing-tags", path, artists, name);
  // "A, B" gives "A"; without a comma find returns npos and the whole text is kept.
  const std::string first = trim_unicode(std::string_view(artists).substr(0, artists.find(',')));
  return lookup_lrclib(app, path, first, name, album, track->duration, std::nullopt, settings);
}

Result<LyricsSheet> current_lyrics(App& app, const LrclibSettings& settings) {
  Playlist* playlist = app.try_state<Playlist>();
  const PlaylistSnapshot queue = playlist ? playlist->snapshot() : PlaylistSnapshot{};
  // Also covers a missing playlist, whose default snapshot is used, and an index past the end.
  if (!queue.current || *queue.current >= queue.entries.size()) return lyrics_status("empty", "", "", "");
  const Entry entry = queue.entries[*queue.current];
  switch (entry.source) {
    case EntrySource::Youtube:
      return lyrics_status("youtube", entry.path, "", entry.title);
    case EntrySource::Stream:
      return lyrics_status("not-found", entry.path, "", entry.title);
    case EntrySource::Spotify:
      return lyrics_for_spotify(app, entry.path, entry.title, settings);
    case EntrySource::Local:
      break;
  }
  // Reached by Local entries, which leave the switch with break.
  return lyrics_for_file(app, entry.path, entry.duration, settings);
}

}  // namespace nuvra::lyrics
