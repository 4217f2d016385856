// The probing floor of adding a folder: the folder search, then for each file found the decoder's
// probe for its length and the caption from its tags, one file after the other on one thread, as
// the folder worker does it — and nothing else (no queue, no events, no windows). bench/queue_scale.py
// runs it on the folder it adds to the queue and sets the player's figures against it.
//
//   probe_floor_bench FOLDER
// Prints one JSON line: {"found":N,"accepted":N,"wall":seconds,"cpu":seconds,"files_kib":N,"heap_kib":N}:
// files and heap are what the probing added to this process's PSS, split into the pages of mapped
// files (the decoder's libraries, loaded by the first probe) and the rest.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/decode/file_track.h"
#include "audio/decode/opened_track.h"
#include "playlist/file_probe.h"
#include "playlist/folder_scan.h"
#include "tags/files/read_tags.h"
#include "tags/files/text.h"

namespace {

double clock_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Pss {
  long files = 0;  // KiB
  long heap = 0;
};

Pss own_pss() {
  Pss pss;
  std::ifstream in("/proc/self/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Pss_File:")) pss.files = std::atol(line.c_str() + 9);
    if (line.starts_with("Pss_Anon:")) pss.heap = std::atol(line.c_str() + 9);
  }
  return pss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const double wall0 = clock_seconds(CLOCK_MONOTONIC);
  const double cpu0 = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
  std::vector<std::filesystem::path> found;
  nuvra::scan_folder(argv[1], found, nuvra::kFolderScanDepth);
  const Pss before = own_pss();
  std::size_t accepted = 0;
  std::size_t caption_bytes = 0;
  for (const auto& p : found) {
    const std::string path = nuvra::path_text(p);
    auto info = nuvra::audio::probe_track(path);
    if (!info) continue;
    caption_bytes += nuvra::tag_caption(nuvra::read_tags(path, nuvra::audio::container_metadata), path).size();
    ++accepted;
  }
  const double cpu = clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  const double wall = clock_seconds(CLOCK_MONOTONIC) - wall0;
  const Pss after = own_pss();
  std::printf("{\"found\":%zu,\"accepted\":%zu,\"caption_bytes\":%zu,\"wall\":%.4f,\"cpu\":%.4f,\"files_kib\":%ld,"
              "\"heap_kib\":%ld}\n",
              found.size(), accepted, caption_bytes, wall, cpu, after.files - before.files, after.heap - before.heap);
  return accepted == found.size() ? 0 : 1;
}
