#include "unpack/zip_raw_names.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace nuvra::unpack {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEntrySize = 46;
// The end record may be followed by a comment of at most 65,535 bytes; libzip searches as far
// back again as a ZIP64 locator is long.
constexpr std::size_t kEndSearch = kEndSize + 0xffff + 20;
// A directory larger than this is not scanned (no package the program takes comes near it).
constexpr std::uint64_t kMaxDirectory = std::uint64_t{64} << 20;

std::uint64_t little(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return v;
}

struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
};

// An end record libzip could take: the record and the comment it names fit in the archive, and
// the directory it names lies before it and is empty or starts with an entry. A ZIP64 record is
// followed to the larger record its locator names.
std::optional<Directory> end_record_at(std::uint64_t archive_size, const ReadAt& read_at, std::string_view tail,
                                       std::uint64_t tail_start, std::size_t at) {
  if (at + kEndSize + little(tail, at + 20, 2) > tail.size()) return std::nullopt;
  const std::uint64_t end_at = tail_start + at;
  Directory dir;
  dir.entries = little(tail, at + 10, 2);
  dir.size = little(tail, at + 12, 4);
  dir.offset = little(tail, at + 16, 4);
  if (dir.entries == 0xffff || dir.size == 0xffffffff || dir.offset == 0xffffffff) {
    if (end_at < 20) return std::nullopt;
    const std::string locator = read_at(end_at - 20, 20);
    if (locator.size() < 20 || little(locator, 0, 4) != kEnd64LocatorSignature) return std::nullopt;
    const std::string end64 = read_at(little(locator, 8, 8), 56);
    if (end64.size() < 56 || little(end64, 0, 4) != kEnd64Signature) return std::nullopt;
    dir.entries = little(end64, 32, 8);
    dir.size = little(end64, 40, 8);
    dir.offset = little(end64, 48, 8);
  }
  if (dir.offset > archive_size || dir.size > archive_size - dir.offset || dir.offset + dir.size > end_at)
    return std::nullopt;
  if (dir.entries == 0) return dir;
  const std::string first = read_at(dir.offset, 4);
  if (first.size() < 4 || little(first, 0, 4) != kEntrySignature) return std::nullopt;
  return dir;
}

// The one end record of the archive's tail. Two of them (one may hide in the other's comment)
// leave open which directory a reader takes: libzip may read another than the one checked here.
Result<std::optional<Directory>> find_directory(std::uint64_t archive_size, const ReadAt& read_at) {
  if (archive_size < kEndSize) return std::optional<Directory>();
  const std::uint64_t tail_start = archive_size > kEndSearch ? archive_size - kEndSearch : 0;
  const std::string tail = read_at(tail_start, static_cast<std::size_t>(archive_size - tail_start));
  if (tail.size() < kEndSize) return std::optional<Directory>();
  std::optional<Directory> found;
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (little(tail, at, 4) != kEndSignature) continue;
    auto dir = end_record_at(archive_size, read_at, tail, tail_start, at);
    if (!dir) continue;
    if (found) return fail("więcej niż jeden rekord końca katalogu");
    found = dir;
  }
  return found;
}

}  // namespace

Result<std::map<std::uint64_t, std::string>> zip_names_with_nul(std::uint64_t archive_size, const ReadAt& read_at) {
  std::map<std::uint64_t, std::string> out;
  auto found = find_directory(archive_size, read_at);
  if (!found) return found.take_error();
  if (!*found || (*found)->size > kMaxDirectory) return out;
  const Directory& dir = **found;
  const std::string bytes = read_at(dir.offset, static_cast<std::size_t>(dir.size));
  std::size_t at = 0;
  for (std::uint64_t index = 0; index < dir.entries && at + kEntrySize <= bytes.size(); ++index) {
    if (little(bytes, at, 4) != kEntrySignature) break;
    const std::size_t name_size = little(bytes, at + 28, 2);
    const std::size_t extra_size = little(bytes, at + 30, 2);
    const std::size_t comment_size = little(bytes, at + 32, 2);
    if (at + kEntrySize + name_size > bytes.size()) break;
    const std::string_view name(bytes.data() + at + kEntrySize, name_size);
    if (name.find('\0') != std::string_view::npos) out.emplace(index, std::string(name));
    at += kEntrySize + name_size + extra_size + comment_size;
  }
  return out;
}

}  // namespace nuvra::unpack
