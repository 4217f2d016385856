/*
 * Reads ZIP entries through libzip within byte limits set by the caller, and turns entry names
 * into relative paths. Both ways of opening first scan the central directory for names that hold a
 * NUL and then give the archive to libzip; `entry` joins the two results. `read` and `copy_to`
 * differ only in where they send the pieces that `pump` hands them. `zip_safe_path` works on the
 * text of a name alone and needs no open archive.
 */
#include "unpack/zip_archive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/utf8.h"
#include "unpack/zip_raw_names.h"

namespace nuvra::unpack {
namespace {

std::string archive_error(zip_t* z) { return zip_error_strerror(zip_get_error(z)); }

std::string file_error(zip_file_t* f) { return zip_error_strerror(zip_file_get_error(f)); }

struct OpenEntry {
  zip_file_t* f = nullptr;
  ~OpenEntry() {
    if (f) zip_fclose(f);
  }
};

// The caller owns the handle and wraps it in an `OpenEntry` at once, so that each later return
// closes it.
Result<zip_file_t*> open_entry(zip_t* z, std::uint64_t index) {
  zip_file_t* f = zip_fopen_index(z, index, 0);
  if (!f) return fail(archive_error(z));
  return f;
}

constexpr std::size_t kChunk = 64 * 1024;

// Reads up to `max_bytes` of the open entry, handing each piece to `take`.
template <class Take>
Result<std::uint64_t> pump(zip_file_t* f, std::uint64_t max_bytes, Take&& take) {
  std::vector<char> buf(kChunk);
  std::uint64_t total = 0;
  while (total < max_bytes) {
    // The last request is cut to what the limit leaves: with a limit of 100,000 the first read
    // asks for 65,536 bytes and, if that is filled, the second for 34,464.
    const std::uint64_t want = std::min<std::uint64_t>(buf.size(), max_bytes - total);
    const zip_int64_t n = zip_fread(f, buf.data(), want);
    if (n < 0) return fail(file_error(f));
    if (n == 0) break;
    if (auto r = take(buf.data(), static_cast<std::size_t>(n)); !r) return r.take_error();
    total += static_cast<std::uint64_t>(n);
  }
  // A total equal to `max_bytes` does not tell whether the entry ended there or has more.
  return total;
}

// An empty file would open as an archive without entries; it is no archive at all.
Error not_a_zip() {
  zip_error_t e;
  zip_error_init_with_code(&e, ZIP_ER_NOZIP);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return fail(std::move(text));
}

}  // namespace

ZipArchive::ZipArchive(zip* archive, std::unique_ptr<std::string> bytes, RawNames nul_names)
    : zip_(archive), bytes_(std::move(bytes)), nul_names_(std::move(nul_names)) {}

ZipArchive::ZipArchive(ZipArchive&& o) noexcept
    : zip_(o.zip_), bytes_(std::move(o.bytes_)), nul_names_(std::move(o.nul_names_)) {
  o.zip_ = nullptr;
}

ZipArchive& ZipArchive::operator=(ZipArchive&& o) noexcept {
  if (this != &o) {
    // The old archive may still read from the old `bytes_`, so it is discarded before that memory
    // is replaced.
    if (zip_) zip_discard(zip_);
    zip_ = o.zip_;
    bytes_ = std::move(o.bytes_);
    nul_names_ = std::move(o.nul_names_);
    o.zip_ = nullptr;
  }
  return *this;
}

ZipArchive::~ZipArchive() {
  if (zip_) zip_discard(zip_);
}


Result<ZipArchive> ZipArchive::open_fd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size == 0) return not_a_zip();
  // `pread` leaves the descriptor's offset alone, so libzip gets it as the caller handed it over.
  auto nul_names = zip_names_with_nul(static_cast<std::uint64_t>(st.st_size), [fd](std::uint64_t at, std::size_t n) {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd, out.data() + got, n - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    // The end of the file or a read error leaves a shorter string, which is how `ReadAt` reports
    // missing bytes.
    out.resize(got);
    return out;
  });
  int code = 0;
  zip_t* z = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return fail(std::move(text));
  }
  return ZipArchive(z, nullptr, std::move(nul_names));
}

Result<ZipArchive> ZipArchive::open_bytes(std::string bytes) {
  if (bytes.empty()) return not_a_zip();
  // The string lives on the heap so that its bytes keep their address when the `ZipArchive` moves;
  // a short string held directly in the object would move with it and leave libzip with a stale
  // pointer.
  auto held = std::make_unique<std::string>(std::move(bytes));
  const std::string_view all(*held);
  auto nul_names = zip_names_with_nul(all.size(), [all](std::uint64_t at, std::size_t n) {
    // `substr` throws for a start past the end, hence the test; a range that only runs over is
    // cut, so 20 bytes at 90 of a 100-byte archive give 10.
    return at >= all.size() ? std::string() : std::string(all.substr(static_cast<std::size_t>(at), n));
  });
  zip_error_t e;
  zip_error_init(&e);
  // The 0 tells libzip not to free the buffer: it stays ours and must outlive the archive.
  zip_source_t* src = zip_source_buffer_create(held->data(), held->size(), 0, &e);
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &e) : nullptr;
  if (!z) {
    std::string text = zip_error_strerror(&e);
    // libzip takes over the source only when the open succeeds, so after a failed open it is freed
    // here.
    if (src) zip_source_free(src);
    zip_error_fini(&e);
    return fail(std::move(text));
  }
  zip_error_fini(&e);
  return ZipArchive(z, std::move(held), std::move(nul_names));
}

std::uint64_t ZipArchive::entry_count() const {
  // libzip answers -1 for a null archive, so a moved-from object counts as having no entries.
  const zip_int64_t n = zip_get_num_entries(zip_, 0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

Result<ZipEntry> ZipArchive::entry(std::uint64_t index) const {
  if (!nul_names_) return fail(nul_names_.error());
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, index, 0, &st) != 0) return fail(archive_error(zip_));
  auto opened = open_entry(zip_, index);
  if (!opened) return opened.take_error();
  OpenEntry guard{*opened};
  ZipEntry out;
  out.index = index;
  out.name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
  // libzip shows a NUL of the stored name as a space: the raw name keeps it, so no name check
  // takes the entry for another file.
  if (auto raw = nul_names_->find(index); raw != nul_names_->end()) out.name = raw->second;
  // A 0 can also mean that libzip knows no size, so this field cannot stand in for a limit on
  // reading.
  out.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  // The mode sits in the upper 16 bits: attributes 0xA1FF0000 give the mode 0xA1FF, which
  // `is_link` recognises.
  if (zip_file_get_external_attributes(zip_, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX &&
      attributes != 0)
    out.unix_mode = attributes >> 16;
  return out;
}

Result<std::string> ZipArchive::read(std::uint64_t index, std::uint64_t max_bytes) const {
  auto opened = open_entry(zip_, index);
  if (!opened) return opened.take_error();
  OpenEntry guard{*opened};
  std::string out;
  auto r = pump(guard.f, max_bytes, [&](const char* p, std::size_t n) -> Result<void> {
    out.append(p, n);
    return {};
  });
  if (!r) return r.take_error();
  return out;
}

// After an error the pieces already written stay in `fd`, so the caller has to discard the partial
// output.
Result<std::uint64_t> ZipArchive::copy_to(std::uint64_t index, int fd, std::uint64_t max_bytes) const {
  auto opened = open_entry(zip_, index);
  if (!opened) return opened.take_error();
  OpenEntry guard{*opened};
  return pump(guard.f, max_bytes, [&](const char* p, std::size_t n) -> Result<void> {
    while (n > 0) {
      const ssize_t w = ::write(fd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(std::strerror(errno));
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return {};
  });
}

std::optional<std::string> zip_safe_path(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos || !valid_utf8(name)) return std::nullopt;
  if (name[0] == '/' || name[0] == '\\') return std::nullopt;
  const auto ascii_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Only a single letter before the colon is a drive: "C:a.txt" is refused, while "ab:c" passes
  // this test.
  if (name.size() >= 2 && ascii_letter(name[0]) && name[1] == ':') return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // `<=` allows one more round after a trailing separator, with an empty part that is dropped;
  // `start` then passes the size and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // Each ".." takes back the part before it: "a/b/../c" gives "a/c", while in "a/../../b" the
    // second ".." finds the list empty and the whole name is refused.
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  // The original ending decides: "a\b\" becomes "a/b/", but "a/b/.." becomes "a" with no slash.
  if (zip_entry_is_folder(name)) out += '/';
  return out;
}

bool zip_entry_is_folder(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

}  // namespace nuvra::unpack
