#pragma once
// A ZIP archive opened for reading, from a file or from bytes in memory (libzip: stored and
// deflated entries, names decoded to UTF-8, CP437 where an entry does not say UTF-8). Reading is
// bounded by the caller: no entry is ever read beyond the limit it is asked for, whatever size
// the archive declares, so a ZIP bomb costs at most the limit.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

struct zip;

namespace nuvra::unpack {

struct ZipEntry {
  std::uint64_t index = 0;
  std::string name;       // as stored, decoded to UTF-8 (separators untouched); a NUL stays a NUL
  std::uint64_t size = 0;  // the declared uncompressed size
  // The Unix mode of an entry made on Unix with external attributes; none otherwise (an entry
  // made elsewhere, or with attributes 0, carries no mode).
  std::optional<std::uint32_t> unix_mode;

  // A symbolic link: a Unix mode with both bits of 0xA000 (the link file type) set.
  bool is_link() const { return unix_mode && (*unix_mode & 0xA000u) == 0xA000u; }
};

class ZipArchive {
 public:
  // Takes over `fd` (open for reading) on success; on failure the caller still owns it. The error
  // is the reader's text (not a ZIP archive, damaged central directory).
  static Result<ZipArchive> open_fd(int fd);
  static Result<ZipArchive> open_bytes(std::string bytes);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  std::uint64_t entry_count() const;

  // Entry `index`, opened once to see that it can be read (a damaged local header, encryption
  // or an unknown compression method fail here with the reader's text). In an archive whose
  // names cannot be checked (two end records, see zip_names_with_nul) every entry fails so.
  Result<ZipEntry> entry(std::uint64_t index) const;

  // The content of entry `index`, stopping after `max_bytes` bytes; a caller that allows N
  // bytes asks for N + 1 and refuses a longer answer. A damaged stream or a CRC mismatch fails
  // with the reader's text.
  Result<std::string> read(std::uint64_t index, std::uint64_t max_bytes) const;

  // The same streamed into `fd` (written from its current offset); answers the bytes written.
  Result<std::uint64_t> copy_to(std::uint64_t index, int fd, std::uint64_t max_bytes) const;

 private:
  using RawNames = Result<std::map<std::uint64_t, std::string>>;
  ZipArchive(zip* archive, std::unique_ptr<std::string> bytes, RawNames nul_names);
  zip* zip_ = nullptr;
  std::unique_ptr<std::string> bytes_;  // the memory an in-memory archive reads from
  RawNames nul_names_;  // raw names holding a NUL, by entry index, or why they cannot be known
};

// The entry name as a path inside the archive, "\" read as "/" like "/": none when the name
// holds a NUL, is not valid UTF-8, begins at the root ("/" or "\"), with a drive letter and a
// colon or a network prefix, or has ".." components that climb above the top. "." components
// and empty ones are dropped and ".." resolved, so "a/../b" gives "b" and "a\b" gives "a/b"; a
// folder entry keeps its trailing "/". The top itself (".", "a/..") is unsafe too.
std::optional<std::string> zip_safe_path(std::string_view name);

// A folder entry: the name ends in "/" or "\" (false for an empty name).
bool zip_entry_is_folder(std::string_view name);

}  // namespace nuvra::unpack
