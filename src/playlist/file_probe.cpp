/*
 * Decides by extension whether a path is audio and turns paths into queue entries through the
 * FileProber port. The extension test does not open the file; only the probe decides whether an
 * entry is made.
 */
#include "playlist/file_probe.h"

#include <algorithm>

#include "audio/decode/extensions.h"
#include "common/path_text.h"
#include "platform/log.h"
#include "playlist/queue_events.h"
#include "tags/files/text.h"

namespace nuvra {

bool is_audio_path(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();  // ".mp3"; empty for ".mp3" alone
  // Leaves out names without an extension and names ending in a bare dot, whose extension is ".".
  if (ext.size() < 2) return false;
  std::string lower = ext.substr(1);
  if (!valid_utf8(lower)) return false;
  // Only A to Z are changed, whatever the locale: "Song.MP3" is looked up as "mp3".
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); });
  return std::find(audio::AUDIO_EXTENSIONS.begin(), audio::AUDIO_EXTENSIONS.end(), lower) !=
         audio::AUDIO_EXTENSIONS.end();
}

std::string path_text(const std::filesystem::path& path) { return path_to_text(path.native()); }

std::vector<Entry> probe_entries(App& app, std::vector<std::string> paths) {
  const FileProber& prober = app.port<FileProber>();
  std::vector<Entry> out;
  for (auto& path : paths) {
    auto length = prober.probe(path);
    if (!length) {
      log::warn(kPlaylistLog, "pomijam " + path + ": " + length.error());
      continue;
    }
    Entry e;
    e.title = prober.caption(path);
    e.duration = *length;  // not finite when the file states no length: written as null
    e.source = EntrySource::Local;
    // Moved last, since the probe, the warning and the caption still need the path.
    e.path = std::move(path);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace nuvra
