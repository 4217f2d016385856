#pragma once
// Writing the six fields into a file's primary tag. The file is edited in memory and replaced as a
// whole through the atomic writer, so a failed write leaves it byte for byte as it was.
#include <string>

#include "common/result.h"
#include "tags/files/tags.h"

namespace nuvra {

// Errors: "nie mogę otworzyć pliku: {}", "nie mogę przygotować znaczników",
// "nie mogę zapisać znaczników: {}". Writes to one file are serialised.
Result<void> write_tags_to_file(const std::string& path, const Tags& tags);

}  // namespace nuvra
