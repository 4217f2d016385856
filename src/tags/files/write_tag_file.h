#pragma once
// Writing the six fields into a file's primary tag. The tags are edited in a copy of the file beside
// it (made without reading it into memory, holes kept), which then replaces it through the atomic
// writer, so a failed write leaves the file byte for byte as it was. Only regular files are taken.
#include <string>

#include "common/result.h"
#include "tags/files/tags.h"

namespace nuvra {

// Errors: "nie mogę otworzyć pliku: {}", "nie mogę przygotować znaczników",
// "nie mogę zapisać znaczników: {}". Writes to one file are serialised.
Result<void> write_tags_to_file(const std::string& path, const Tags& tags);

}  // namespace nuvra
