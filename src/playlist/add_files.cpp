/*
 * Takes paths from a command or from the system, probes the files on the calling thread and
 * appends the resulting entries to the queue. Refused files are counted by subtraction, and that
 * count is reported before the change of the queue.
 */
#include "playlist/add_files.h"

#include <system_error>
#include <thread>

#include "platform/log.h"
#include "playlist/file_probe.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist.h"
#include "playlist/queue_events.h"

namespace nuvra {

namespace fs = std::filesystem;

PlaylistSnapshot playlist_add_job(App& app, std::vector<std::string> paths) {
  SplitPaths split = split_folders(std::move(paths));
  // Counted before the list is moved into the probe.
  const std::size_t file_count = split.files.size();
  std::vector<Entry> entries = probe_entries(app, std::move(split.files));
  emit_playlist_rejected(app, file_count - entries.size());
  PlaylistSnapshot answer =
      emit_playlist_changed_and_save(app, app.state<Playlist>().append(std::move(entries)));
  if (!split.folders.empty()) {
    try {
      // The detached thread owns the folder list but only refers to app, which must outlive the
      // scan.
      std::thread([&app, folders = std::move(split.folders)]() mutable {
        scan_folders_job(app, std::move(folders));
      }).detach();
    } catch (const std::system_error& e) {
      // The files are in the queue already; only the folders are left out.
      log::warn(kPlaylistLog, std::string("nie mogę przeszukać katalogów: ") + e.what());
    }
  }
  return answer;
}

void add_paths(App& app, const std::vector<fs::path>& paths) {
  std::size_t files = 0;
  std::vector<std::string> audio;
  for (const auto& p : paths) {
    // With an error code, a path that cannot be examined is skipped instead of throwing.
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) continue;
    ++files;
    if (is_audio_path(p)) audio.push_back(path_text(p));
  }
  if (audio.empty()) {
    emit_playlist_rejected(app, files);
    return;
  }
  log::info(kPlaylistLog, "otwieram z systemu: " + std::to_string(audio.size()) + " plik(ów)");
  std::vector<Entry> entries = probe_entries(app, std::move(audio));
  // Covers both wrong extensions and failed probes: of 3 regular files, with 2 audio ones and 1 of
  // those failing, 3 - 1 = 2 are reported.
  emit_playlist_rejected(app, files - entries.size());
  emit_playlist_changed_and_save(app, app.state<Playlist>().append(std::move(entries)));
}

}  // namespace nuvra
