/*
 * Walks folders depth first for audio files and adds them to the queue in batches.
 * scan_folders_job first collects every path through scan_folder and list_dir_paths, then probes
 * and appends. One vector of found paths is shared by the whole recursion and by all given
 * folders, so the limit counts over the entire search and not per folder.
 */
#include "playlist/folder_scan.h"

#include <algorithm>

#include "common/path_text.h"
#include "platform/log.h"
#include "playlist/file_probe.h"
#include "playlist/playlist.h"
#include "playlist/queue_events.h"

namespace nuvra {

namespace fs = std::filesystem;

std::vector<fs::path> list_dir_paths(fs::directory_iterator listing) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (; listing != fs::directory_iterator(); listing.increment(ec)) {
    if (ec) break;
    out.push_back(listing->path());
  }
  return out;
}

SplitPaths split_folders(std::vector<std::string> paths) {
  SplitPaths s;
  for (auto& p : paths) {
    std::error_code ec;
    // A failed lookup answers false here instead of throwing, so a path that does not exist goes
    // to files.
    if (fs::is_directory(fs::path(text_to_path(p)), ec))
      s.folders.push_back(std::move(p));
    else
      s.files.push_back(std::move(p));
  }
  return s;
}

void scan_folder(const fs::path& dir, std::vector<fs::path>& found, unsigned depth) {
  // A search started with 6 reads its own folder at 6 and the fifth level below at 1; a sixth
  // level arrives with 0 and returns before it is opened.
  if (depth == 0 || found.size() >= kFolderScanLimit) return;
  std::error_code ec;
  fs::directory_iterator listing(dir, ec);
  if (ec) {
    log::warn(kPlaylistLog, "nie mogę otworzyć katalogu " + path_text(dir) + ": " + ec.message());
    return;
  }
  auto paths = list_dir_paths(std::move(listing));
  // path's ordering compares component by component on the stored bytes.
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) {
    // Checked for each entry because a nested call may have filled found meanwhile; each enclosing
    // level with entries left then stops here too.
    if (found.size() > kFolderScanLimit - 1) {
      log::warn(kPlaylistLog, "zatrzymuję się na " + std::to_string(kFolderScanLimit) + " plikach");
      return;
    }
    std::error_code kind_ec;
    if (fs::is_directory(p, kind_ec))
      scan_folder(p, found, depth - 1);
    else if (is_audio_path(p))
      found.push_back(p);
  }
}

void scan_folders_job(App& app, std::vector<std::string> folders) {
  std::vector<fs::path> found;
  for (const auto& folder : folders) scan_folder(fs::path(text_to_path(folder)), found, kFolderScanDepth);
  log::info(kPlaylistLog,
            "w katalogach znalazłem " + std::to_string(found.size()) + " plików dźwiękowych");
  auto& playlist = app.state<Playlist>();
  GrowingSnapshotText text;
  for (std::size_t start = 0; start < found.size(); start += kFolderBatch) {
    // The last batch may be short: 60 files give [0, 25), [25, 50) and [50, 60).
    const std::size_t end = std::min(found.size(), start + kFolderBatch);
    std::vector<std::string> batch;
    batch.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) batch.push_back(path_text(found[i]));
    auto snapshot = playlist.append(probe_entries(app, std::move(batch)));
    if (snapshot) emit_playlist_snapshot(app, std::move(*snapshot), text);
  }
  request_save(app);
}

}  // namespace nuvra
