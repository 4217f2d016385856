#pragma once
// Turning file paths into queue entries: the audio-extension test and the probe of each file.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "common/result.h"
#include "playlist/records/entry.h"

namespace nuvra {

// The port through which adding files reaches the decoder and the tag reader, provided at
// start-up (install_file_prober, playlist/probe) so that the queue does not link the decoder;
// tests provide fakes. Without a provider every file is refused.
struct FileProber {
  // The track's length in seconds (not finite when it states none), or the probe's error text.
  std::function<Result<double>(const std::string& path)> probe = [](const std::string&) -> Result<double> {
    return fail("nie mam czym zbadać pliku");
  };
  // The caption of the file from its tags (the file name without extension when it has none).
  std::function<std::string(const std::string& path)> caption = [](const std::string& path) {
    return std::filesystem::path(path).stem().string();
  };
};

// The file name's extension, lower-cased (ASCII letters only), is one of the audio extensions.
// False without an extension, for a name that is only ".ext", and for an extension that is not
// valid UTF-8.
bool is_audio_path(const std::filesystem::path& path);

// A platform path as text (path_to_text: lossless, valid UTF-8), because every entry path travels
// as JSON.
std::string path_text(const std::filesystem::path& path);

// One entry per path that probes, in input order (source "local"); a refused path is logged as a
// warning "pomijam {path}: {error}" and skipped.
std::vector<Entry> probe_entries(App& app, std::vector<std::string> paths);

}  // namespace nuvra
