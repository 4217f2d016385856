#include "tags/files/write_tag_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <taglib/tbytevectorstream.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/atomic_file.h"
#include "tags/files/path_lock.h"
#include "tags/files/tag_file.h"

namespace nuvra {
namespace {

// The file a link points to: replacing the link itself would cut it off from its target.
std::string resolved(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  return path;
}

}  // namespace

Result<void> write_tags_to_file(const std::string& path, const Tags& tags) {
  const std::string target = resolved(path);
  PathLock lock(target);

  auto bytes = read_file(target);
  if (!bytes) return fail("nie mogę otworzyć pliku: " + bytes.error());
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return fail("nie mogę otworzyć pliku: to nie jest zwykły plik");

  TagLib::ByteVectorStream stream(TagLib::ByteVector(bytes->data(), static_cast<unsigned>(bytes->size())));
  std::string why;
  auto file = TagFile::open(path, &stream, &why);
  if (!file) return fail("nie mogę otworzyć pliku: " + why);

  auto tag = file->primary_tag();
  if (!tag) return fail("nie mogę przygotować znaczników");
  set_tag_text(*tag, TagItem::Artist, tags.artist);
  set_tag_text(*tag, TagItem::Title, tags.title);
  set_tag_text(*tag, TagItem::Album, tags.album);
  set_tag_text(*tag, TagItem::Year, tags.year);
  set_tag_text(*tag, TagItem::RecordingDate, tags.year);
  set_tag_text(*tag, TagItem::Genre, tags.genre);
  set_tag_text(*tag, TagItem::TrackNumber, tags.track);

  // A file the user may not write stays untouched even though its folder would let us replace it.
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::string("nie mogę zapisać znaczników: ") + std::strerror(errno));
  ::close(fd);

  if (!file->save()) return fail("nie mogę zapisać znaczników: biblioteka znaczników odmówiła zapisu");
  const TagLib::ByteVector* out = stream.data();
  auto written = write_atomic(target, std::string_view(out->data(), out->size()));
  if (!written) {
    ::unlink((target + ".tmp").c_str());
    return fail("nie mogę zapisać znaczników: " + written.error());
  }
  ::chmod(target.c_str(), st.st_mode & 07777);
  return {};
}

}  // namespace nuvra
