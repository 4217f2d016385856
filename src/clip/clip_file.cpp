/*
 * Derives a numbered name from the source path and creates that file, returning the open
 * descriptor with the path. Creation itself is the test for a free name, so no separate existence
 * check is made.
 */
#include "clip/clip_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/path_text.h"
#include "tags/files/text.h"

namespace nuvra {

Result<ClipFile> create_clip_file(const std::string& source) {
  const std::filesystem::path src(source);
  const std::filesystem::path folder = src.parent_path();
  // A bare name such as "song.mp3" has no parent path and is refused.
  if (folder.empty()) return fail("plik nie ma katalogu");
  const std::string stem = src.stem().string();
  if (stem.empty() || !valid_utf8(stem)) return fail("nie rozumiem nazwy pliku");
  std::string ext = src.extension().string();
  // extension() includes the dot. "song." leaves nothing after this, and ".mp3" counts as a stem
  // without an extension, so both are refused below.
  if (!ext.empty()) ext.erase(0, 1);
  if (ext.empty() || !valid_utf8(ext)) return fail("plik nie ma rozszerzenia");

  for (int n = 1; n <= 999; ++n) {
    // For "/m/a.flac" the first candidate is "/m/a_1.flac", then "/m/a_2.flac".
    const std::string candidate = (folder / (stem + "_" + std::to_string(n) + "." + ext)).string();
    // The candidate is the text of a path, as queue entries hold it; the file system gets its bytes.
    int fd = ::open(text_to_path(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return ClipFile{candidate, fd};
    // Only a taken name moves on to the next number; a full disk or missing permission would fail
    // for the others as well.
    if (errno != EEXIST) return fail(std::string("nie mogę utworzyć wycinka: ") + std::strerror(errno));
  }
  return fail("nie mogę znaleźć wolnej nazwy dla wycinka");
}

}  // namespace nuvra
