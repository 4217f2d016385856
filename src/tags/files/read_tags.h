#pragma once
// Reading a file's tags. Reading never fails: whatever cannot be read gives empty fields.
#include <optional>
#include <string>

#include "tags/files/container_tags.h"
#include "tags/files/tags.h"

namespace nuvra {

// The six fields from the file's primary tag (else its first tag); files the tag library does
// not open go through the container road with `container` (none: empty tags). A caller with the
// App passes app.port<ContainerTagReading>().read.
Tags read_tags(const std::string& path, const ContainerTagReader& container = {});

// The lyrics item of the primary tag (else of the first tag), unchanged; nothing when the file has
// no tag the tag library reads or the item holds no text.
std::optional<std::string> read_embedded_lyrics(const std::string& path);

}  // namespace nuvra
