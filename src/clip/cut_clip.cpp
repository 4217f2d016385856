/*
 * Cuts a time range out of the current track into a new file and queues that file after its
 * source. cut_file checks the request, converts seconds to frames and has copy_frames fill the new
 * file. cut_clip wraps it in two separate playlist edits, one that copies the current entry and
 * one that inserts the clip, so the queue may change in between and the saved index is checked
 * again.
 */
#include "clip/cut_clip.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "audio/decode/opened_track.h"
#include "clip/clip_file.h"
#include "clip/copy_frames.h"
#include "common/path_text.h"
#include "common/saturate.h"
#include "playlist/clip_cutter.h"
#include "playlist/playlist.h"
#include "playlist/queue_events.h"
#include "tags/files/read_tags.h"
#include "tags/files/text.h"

namespace nuvra {
namespace {

std::string lower_ascii_extension(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  // Text that is not UTF-8 becomes an empty extension, which cut_file refuses; this also keeps it
  // out of the error message.
  if (!valid_utf8(ext)) return "";
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

constexpr const char* kNotQueued = "wycinek powstał, ale nie mogę go dołożyć do listy";

}  // namespace

Result<std::string> cut_file(const std::string& source, double start, double end,
                             const ClipPacketOpener& open) {
  const std::string ext = lower_ascii_extension(source);
  if (ext != "mp3" && ext != "flac")
    return fail("wycinanie działa na razie dla plików FLAC i MP3, a nie dla „" + ext + "”");
  // Written as a negation so that a NaN on either side is refused too.
  if (!(start < end)) return fail("koniec fragmentu wypada przed jego początkiem");
  if (!open) return fail("nieznany format źródła: brak czytnika ramek");
  auto reader = open(source, ext);
  if (!reader) return reader.take_error();
  auto rate = (*reader)->sample_rate();
  if (!rate || *rate == 0) return fail("plik nie podaje częstotliwości próbkowania");

  // Created only after the format, range and sample rate have been accepted, so those failures
  // have no file to remove.
  auto clip = create_clip_file(source);
  if (!clip) return clip.take_error();
  // A start before zero counts as zero. At 44100 Hz, 1.5 seconds becomes frame 66150.
  const auto first = saturate_cast<std::uint64_t>(std::max(start, 0.0) * *rate);
  const auto last = saturate_cast<std::uint64_t>(end * *rate);
  auto copied = copy_frames(**reader, source, clip->fd, ext == "flac", first, last);
  // The descriptor is closed whether or not the copy worked; a close error is reported only if
  // there is no earlier one to keep.
  if (::close(clip->fd) != 0 && copied)
    copied = fail(std::string("nie mogę zapisać wycinka: ") + std::strerror(errno));
  if (!copied) {
    ::unlink(text_to_path(clip->path).c_str());
    return copied.take_error();
  }
  return clip->path;
}

Result<PlaylistSnapshot> cut_clip(App& app, double start, double end, const ClipPacketOpener& open) {
  Playlist& playlist = app.state<Playlist>();
  struct Current {
    std::size_t index;
    Entry entry;
  };
  auto current = playlist.edit([](PlaylistSnapshot& q) -> std::optional<Current> {
    if (!q.current || *q.current >= q.entries.size()) return std::nullopt;
    return Current{*q.current, q.entries[*q.current]};
  });
  // The outer check covers a failed edit, the inner one a queue with no valid current entry.
  if (!current || !*current) return fail("nie ma czego ciąć — żaden utwór nie jest wczytany");
  const Current cur = **current;
  if (cur.entry.source != EntrySource::Local) return fail("ciąć można tylko pliki z dysku");

  auto clip = cut_file(cur.entry.path, start, end, open);
  if (!clip) return clip.take_error();
  // For "song.mp3" this is "song_", the start of the names create_clip_file gives to its clips.
  const std::string prefix = std::filesystem::path(cur.entry.path).stem().string() + "_";

  // The clip is probed before the queue is locked again, so file work never holds the queue.
  auto info = audio::probe_track(*clip);
  if (!info) return fail(kNotQueued);
  const Tags tags = read_tags(*clip, app.port<ContainerTagReading>().read);
  Entry entry{*clip, tag_caption(tags, *clip), info->duration_seconds, EntrySource::Local};

  auto inserted = playlist.edit([&](PlaylistSnapshot& q) {
    if (q.entries.empty()) {
      q.entries.push_back(entry);
      return q;
    }
    // The queue may have shrunk during the cut, so the index is limited to the last entry.
    std::size_t a = std::min(cur.index, q.entries.size() - 1);
    // Passes the run of entries right after the source whose names start with the prefix. In
    // [song, song_1, other] with song at 0, a ends at 1 and the new clip goes in at 2.
    while (a + 1 < q.entries.size() &&
           std::filesystem::path(q.entries[a + 1].path).stem().string().starts_with(prefix))
      ++a;
    q.entries.insert(q.entries.begin() + static_cast<std::ptrdiff_t>(a + 1), entry);
    // An entry behind the insertion point moves by one, so current follows it: with a at 1, a
    // current of 3 becomes 4.
    if (q.current && *q.current > a) ++*q.current;
    return q;
  });
  if (!inserted) return fail(kNotQueued);
  return emit_playlist_changed_and_save(app, std::move(inserted));
}

void install_clip_cutter(App& app, ClipPacketOpener open) {
  // The opener is moved into the closure, which keeps it for later cuts.
  app.provide(ClipCutter{.cut = [open = std::move(open)](App& a, double start, double end) {
    return cut_clip(a, start, end, open);
  }});
}

}  // namespace nuvra
