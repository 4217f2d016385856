#pragma once
// The two ways files reach the queue: the `playlist_add` command (files probed before the answer,
// folders searched afterwards by a worker thread) and the hand-over of files by the system (the
// command line and a second launch), which takes audio files only.
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "playlist/playlist_snapshot.h"

namespace nuvra {

// Probes the files, reports the refused ones (`playlist:rejected`), appends the rest (save, then
// `playlist:changed`) and starts the folder worker for the folders; answers the snapshot with the
// files but nothing of the folders yet.
PlaylistSnapshot playlist_add_job(App& app, std::vector<std::string> paths);

// Existing regular files with an audio extension are probed and appended; folders and missing
// paths are ignored; files that are not taken are reported with `playlist:rejected`.
void add_paths(App& app, const std::vector<std::filesystem::path>& paths);

}  // namespace nuvra
