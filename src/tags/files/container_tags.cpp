#include "tags/files/container_tags.h"

#include <filesystem>

#include "tags/files/text.h"

namespace nuvra {
namespace {

bool equal_ascii_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::optional<std::string> container_tag_value(const ContainerTags& tags,
                                               const std::vector<std::string>& names) {
  for (const auto& name : names)
    for (const auto& [key, value] : tags)
      if (equal_ascii_case(key, name)) {
        std::string trimmed = trim_unicode(value);
        if (!trimmed.empty()) return trimmed;
      }
  return std::nullopt;
}

Tags tags_from_container(const ContainerTags& tags) {
  Tags t;
  auto value = [&](std::vector<std::string> names) {
    return container_tag_value(tags, names).value_or("");
  };
  t.year = digits_only(value({"DATE_RELEASED", "DATE", "DATE_RECORDED", "YEAR"}), 4);
  t.artist = value({"ARTIST", "PERFORMER", "ALBUM_ARTIST"});
  t.title = value({"TITLE"});
  t.album = value({"ALBUM"});
  t.genre = value({"GENRE"});
  t.track = value({"TRACK", "TRACKNUMBER", "PART_NUMBER"});
  return t;
}

Tags read_container_tags(const std::string& path, const ContainerTagReader& reader) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  if (!valid_utf8(ext)) return {};
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Matroska video (mkv) is left out on purpose: only the audio kinds of these containers count.
  if (ext != "webm" && ext != "weba" && ext != "mka" && ext != "aac" && ext != "caf") return {};
  if (!reader) return {};
  auto tags = reader(path, ext);
  if (!tags) return {};
  // The container holds bytes, not necessarily UTF-8 (Matroska, ADTS and CAF tags are taken as
  // they are stored): made valid here, so no later JSON of the queue or the state can fail on them.
  for (auto& [name, value] : *tags) {
    name = lossy_utf8(name);
    value = lossy_utf8(value);
  }
  return tags_from_container(*tags);
}

}  // namespace nuvra
