#pragma once
// The container road: Matroska/WebM, ADTS AAC and CAF files, which the tag library does not open,
// are read through the decoder's container metadata (name and value pairs).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tags/files/tags.h"

namespace nuvra {

using ContainerTags = std::vector<std::pair<std::string, std::string>>;

// Probes the file with the lower-cased extension as the format hint and gives the container's
// metadata, then the metadata met while probing; nothing when it cannot be opened or probed.
using ContainerTagReader =
    std::function<std::optional<ContainerTags>(const std::string& path, const std::string& hint)>;

// The port through which the tag files reach the decoder's metadata, provided by the audio
// feature; without it the container road gives empty tags.
struct ContainerTagReading {
  ContainerTagReader read = [](const std::string&, const std::string&) -> std::optional<ContainerTags> {
    return std::nullopt;
  };
};

// The first value, trimmed and not empty, of the first name (ASCII case ignored) that has one.
std::optional<std::string> container_tag_value(const ContainerTags& tags,
                                               const std::vector<std::string>& names);

// The six fields from container metadata.
Tags tags_from_container(const ContainerTags& tags);

// The whole road for one path: extension check, probe through `reader`, field lookup. Never
// fails; an empty reader gives empty tags.
Tags read_container_tags(const std::string& path, const ContainerTagReader& reader);

}  // namespace nuvra
