#include "tags/files/write_tag_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <taglib/tfilestream.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/atomic_file.h"
#include "common/file_copy.h"
#include "common/path_text.h"
#include "common/regular_file.h"
#include "tags/files/path_lock.h"
#include "tags/files/tag_file.h"

namespace nuvra {
namespace {

// Rewriting seven text items changes a file by their text and by the padding the tag library
// trims; a copy that came out shorter than this would have lost audio, and replaces nothing.
constexpr std::uint64_t kMaxTagShrink = std::uint64_t{16} << 20;

// The file a link points to: replacing the link itself would cut it off from its target.
std::string resolved(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  return path;
}

// The tag library's stream over a second descriptor of `fd` (the stream closes its own).
std::unique_ptr<TagLib::FileStream> stream_over(int fd, bool read_only) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  auto stream = std::make_unique<TagLib::FileStream>(own, read_only);
  if (!stream->isOpen()) return nullptr;
  return stream;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The fields into the primary tag of the file open at `fd`, saved in place. The full error text.
Result<void> edit_in_place(const std::string& name, int fd, const Tags& tags) {
  auto stream = stream_over(fd, false);
  if (!stream) return fail(std::string("nie mogę zapisać znaczników: ") + std::strerror(errno));
  std::string why;
  auto file = TagFile::open(name, stream.get(), &why);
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
  if (!file->save()) return fail("nie mogę zapisać znaczników: biblioteka znaczników odmówiła zapisu");
  return {};  // the stream is flushed and closed on the way out
}

}  // namespace

Result<void> write_tags_to_file(const std::string& path, const Tags& tags) {
  const std::string target = resolved(text_to_path(path));
  PathLock lock(target);

  auto opened = open_regular_file(target);
  if (!opened) return fail("nie mogę otworzyć pliku: " + opened.error());
  const Descriptor source(*opened);
  struct stat st {};
  if (::fstat(source.get(), &st) != 0) return fail(std::string("nie mogę otworzyć pliku: ") + std::strerror(errno));
  const auto length = static_cast<std::uint64_t>(st.st_size);

  // A file that is not its format is refused before anything is copied.
  {
    auto stream = stream_over(source.get(), true);
    if (!stream) return fail(std::string("nie mogę otworzyć pliku: ") + std::strerror(errno));
    std::string why;
    if (!TagFile::open(path, stream.get(), &why)) return fail("nie mogę otworzyć pliku: " + why);
  }

  // A file the user may not write stays untouched even though its folder would let us replace it.
  int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) return fail(std::string("nie mogę zapisać znaczników: ") + std::strerror(errno));
  ::close(probe);

  // The tags are written into a copy beside the file, which then replaces it: the file is never
  // held in memory, and a failure at any step leaves it byte for byte as it was.
  bool edit_failed = false;
  auto written = write_atomic_with(target, [&](int copy) -> Result<void> {
    auto fail_edit = [&](Error e) -> Result<void> {
      edit_failed = true;
      return e;
    };
    if (auto c = copy_file_contents(source.get(), copy, length); !c)
      return fail_edit(fail("nie mogę zapisać znaczników: " + c.error()));
    if (auto e = edit_in_place(path, copy, tags); !e) return fail_edit(e.take_error());
    struct stat after {};
    if (::fstat(copy, &after) != 0)
      return fail_edit(fail(std::string("nie mogę zapisać znaczników: ") + std::strerror(errno)));
    const auto new_length = static_cast<std::uint64_t>(after.st_size);
    if (new_length + kMaxTagShrink < length)
      return fail_edit(fail("nie mogę zapisać znaczników: zapis skróciłby plik z " + std::to_string(length) +
                            " do " + std::to_string(new_length) + " bajtów"));
    ::fchmod(copy, st.st_mode & 07777);
    return {};
  });
  if (!written) {
    ::unlink((target + ".tmp").c_str());
    if (edit_failed) return written;
    return fail("nie mogę zapisać znaczników: " + written.error());
  }
  return {};
}

}  // namespace nuvra
