#pragma once
// The clip's file: "{stem}_{n}.{ext}" beside the source, for the first n from 1 to 999 whose name
// is free. The file is created exclusively, so an existing file is never overwritten, even one
// that appears between the check and the creation.
#include <string>

#include "common/result.h"

namespace nuvra {

struct ClipFile {
  std::string path;
  int fd = -1;  // open for writing, owned by the caller
};

// Errors: "plik nie ma katalogu", "nie rozumiem nazwy pliku", "plik nie ma rozszerzenia",
// "nie mogę znaleźć wolnej nazwy dla wycinka", "nie mogę utworzyć wycinka: {}".
Result<ClipFile> create_clip_file(const std::string& source);

}  // namespace nuvra
