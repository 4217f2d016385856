#include "tags/files/read_tags.h"

#include <taglib/tfilestream.h>

#include <memory>

#include "common/path_text.h"
#include "common/regular_file.h"

#include "tags/files/container_tags.h"
#include "tags/files/tag_file.h"
#include "tags/files/text.h"

namespace nuvra {
namespace {

// Tag texts reach the queue, the state file and the windows as JSON, which holds only valid
// UTF-8: whatever a file's tag holds is made valid here, where it enters the program.
std::string first_text(const TagItems& tag, TagItem item) { return lossy_utf8(tag.first(item).value_or("")); }

Tags tags_from_items(const TagItems& tag) {
  Tags t;
  t.artist = first_text(tag, TagItem::Artist);
  t.title = first_text(tag, TagItem::Title);
  t.album = first_text(tag, TagItem::Album);
  t.genre = first_text(tag, TagItem::Genre);
  // The year item decides alone when it holds text; the recording date is only its stand-in.
  auto year = tag.first(TagItem::Year);
  if (!year || year->empty()) year = tag.first(TagItem::RecordingDate);
  if (year) t.year = year_from_text(lossy_utf8(*year)).value_or("");
  if (auto track = tag.first(TagItem::TrackNumber)) t.track = track_from_text(lossy_utf8(*track)).value_or("");
  return t;
}

// The tag library's stream over the file, when it is a regular file that opens; a FIFO or a device
// with an audio name is never opened for reading (it could wait for ever).
std::unique_ptr<TagLib::FileStream> open_stream(const std::string& path) {
  auto fd = open_regular_file(text_to_path(path));
  if (!fd) return nullptr;
  auto stream = std::make_unique<TagLib::FileStream>(*fd, true);  // takes the descriptor over
  if (!stream->isOpen()) return nullptr;
  return stream;
}

}  // namespace

Tags read_tags(const std::string& path, const ContainerTagReader& container) {
  auto stream = open_stream(path);
  if (!stream) return read_container_tags(path, container);
  auto file = TagFile::open(path, stream.get(), nullptr);
  if (!file) return read_container_tags(path, container);
  auto tags = file->tags();
  if (tags.empty()) return {};
  return tags_from_items(*tags.front());
}

std::optional<std::string> read_embedded_lyrics(const std::string& path) {
  auto stream = open_stream(path);
  if (!stream) return std::nullopt;
  auto file = TagFile::open(path, stream.get(), nullptr);
  if (!file) return std::nullopt;
  auto tags = file->tags();
  if (tags.empty()) return std::nullopt;
  auto lyrics = tags.front()->first(TagItem::Lyrics);
  if (!lyrics || lyrics->empty()) return std::nullopt;
  return lossy_utf8(*lyrics);
}

}  // namespace nuvra
