/*
 * Gathers lyrics for a local file from the nearest place outwards: embedded text, then a file
 * beside the audio, then the online service. Timed lyrics end the search at once; untimed ones are
 * kept as a fallback for the service's answer.
 */
#include "lyrics/local_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/path_text.h"
#include "common/regular_file.h"
#include "common/utf8.h"
#include "tags/files/read_tags.h"
#include "tags/files/text.h"
#include "tags/files/container_tags.h"
#include "lyrics/timed_text.h"

namespace nuvra::lyrics {

namespace {

// The whole file when it is a regular file within the limit and valid UTF-8.
std::optional<std::string> read_lyrics_file(const std::string& path) {
  auto fd = open_regular_file(path);
  if (!fd) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  // Checking the size on the open descriptor measures the very file that is then read, even if the
  // path is replaced meanwhile.
  if (::fstat(*fd, &st) == 0 && static_cast<std::size_t>(st.st_size) <= kMaxLyricsFile) {
    std::string bytes;
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(*fd, buf, sizeof buf);
      // A signal interrupted the read before any data came, so it is simply tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
      if (bytes.size() > kMaxLyricsFile) break;  // it grew since it was measured
    }
    // The size is tested again because the loop may have stopped just past the limit.
    if (bytes.size() <= kMaxLyricsFile && valid_utf8(bytes)) out = std::move(bytes);
  }
  ::close(*fd);
  return out;
}

}  // namespace

std::string sibling_path(const std::string& audio_path, const std::string& extension) {
  const std::size_t slash = audio_path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = audio_path.rfind('.');
  // A dot counts only after the first character of the file name. "/m/a.flac" gives "/m/a.lrc",
  // while "/a.b/song" gives "/a.b/song.lrc" and "/m/.hidden" gives "/m/.hidden.lrc".
  if (dot == std::string::npos || dot <= name) return audio_path + "." + extension;
  return audio_path.substr(0, dot + 1) + extension;
}

std::optional<LyricsSheet> lyrics_from_sibling(const std::string& path, const std::string& artist,
                                               const std::string& title) {
  for (const char* ext : {"lrc", "LRC", "srt", "SRT"}) {
    auto text = read_lyrics_file(text_to_path(sibling_path(path, ext)));
    if (!text) continue;
    const bool srt = ext[0] == 's' || ext[0] == 'S';
    // The first file that can be read decides the answer: when its parse gives nothing, the later
    // extensions are not tried.
    return srt ? parse_srt(*text, path, artist, title) : parse_lrc(*text, "file", path, artist, title);
  }
  return std::nullopt;
}

Result<LyricsSheet> lyrics_for_file(App& app, const std::string& path, double duration,
                                    const LrclibSettings& settings) {
  const Tags tags = read_tags(path, app.port<ContainerTagReading>().read);
  const std::string artist = trim_unicode(tags.artist);
  const std::string title = trim_unicode(tags.title);
  const std::string album = trim_unicode(tags.album);

  std::optional<LyricsSheet> embedded;
  // Embedded text is repaired to valid UTF-8, whereas a lyrics file that is not valid is passed
  // over.
  if (auto text = read_embedded_lyrics(path)) embedded = parse_lrc(lossy_utf8(*text), "embedded", path, artist, title);
  if (embedded && embedded->synced) return *embedded;
  std::optional<LyricsSheet> file = lyrics_from_sibling(path, artist, title);
  if (file && file->synced) return *file;

  // Both are untimed or absent at this point, and the embedded text is preferred.
  std::optional<LyricsSheet> fallback = embedded ? embedded : file;
  // A length that is not a number does not stop the lookup.
  if (!artist.empty() && !title.empty() && !album.empty() && !(duration <= 0))
    return lookup_lrclib(app, path, artist, title, album, duration, std::move(fallback), settings);
  if (fallback) return *fallback;
  return lyrics_status("missing-tags", path, artist, title);
}

}  // namespace nuvra::lyrics
