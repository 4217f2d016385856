#include "tags/files/read_tags.h"

#include <taglib/tfilestream.h>

#include "tags/files/container_tags.h"
#include "tags/files/tag_file.h"
#include "tags/files/text.h"

namespace nuvra {
namespace {

std::string first_text(const TagItems& tag, TagItem item) { return tag.first(item).value_or(""); }

Tags tags_from_items(const TagItems& tag) {
  Tags t;
  t.artist = first_text(tag, TagItem::Artist);
  t.title = first_text(tag, TagItem::Title);
  t.album = first_text(tag, TagItem::Album);
  t.genre = first_text(tag, TagItem::Genre);
  // The year item decides alone when it holds text; the recording date is only its stand-in.
  auto year = tag.first(TagItem::Year);
  if (!year || year->empty()) year = tag.first(TagItem::RecordingDate);
  if (year) t.year = year_from_text(*year).value_or("");
  if (auto track = tag.first(TagItem::TrackNumber)) t.track = track_from_text(*track).value_or("");
  return t;
}

}  // namespace

Tags read_tags(const std::string& path) {
  TagLib::FileStream stream(path.c_str(), true);
  if (!stream.isOpen()) return read_container_tags(path);
  auto file = TagFile::open(path, &stream, nullptr);
  if (!file) return read_container_tags(path);
  auto tags = file->tags();
  if (tags.empty()) return {};
  return tags_from_items(*tags.front());
}

std::optional<std::string> read_embedded_lyrics(const std::string& path) {
  TagLib::FileStream stream(path.c_str(), true);
  if (!stream.isOpen()) return std::nullopt;
  auto file = TagFile::open(path, &stream, nullptr);
  if (!file) return std::nullopt;
  auto tags = file->tags();
  if (tags.empty()) return std::nullopt;
  auto lyrics = tags.front()->first(TagItem::Lyrics);
  if (!lyrics || lyrics->empty()) return std::nullopt;
  return lyrics;
}

}  // namespace nuvra
