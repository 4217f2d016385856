#pragma once
// The search of folders for audio files: depth 6 (the folder and five levels below it), at most
// 5,000 files per search, each folder's entries in byte order of their names.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/app.h"

namespace nuvra {

inline constexpr unsigned kFolderScanDepth = 6;
inline constexpr std::size_t kFolderScanLimit = 5000;
inline constexpr std::size_t kFolderBatch = 25;

// Every entry of an open listing joined to the folder's path, in the order the system lists them;
// an entry that cannot be read is skipped.
std::vector<std::filesystem::path> list_dir_paths(std::filesystem::directory_iterator listing);

// The given paths split, in order, into existing directories and everything else.
struct SplitPaths {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};
SplitPaths split_folders(std::vector<std::string> paths);

// Appends the audio files under `dir` to `found`, descending while `depth` lasts.
void scan_folder(const std::filesystem::path& dir, std::vector<std::filesystem::path>& found,
                 unsigned depth);

// The folder worker: searches the folders, appends what it found in batches of 25 (one
// `playlist:changed` per batch) and asks for one save at its end.
void scan_folders_job(App& app, std::vector<std::string> folders);

}  // namespace nuvra
