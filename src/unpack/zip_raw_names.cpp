#include "unpack/zip_raw_names.h"

#include <cstring>
#include <string_view>

namespace nuvra::unpack {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEntrySize = 46;
// The end record may be followed by a comment of at most 65,535 bytes.
constexpr std::size_t kEndSearch = kEndSize + 0xffff;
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

bool find_directory(std::uint64_t archive_size, const ReadAt& read_at, Directory& out) {
  if (archive_size < kEndSize) return false;
  const std::uint64_t tail_start = archive_size > kEndSearch ? archive_size - kEndSearch : 0;
  const std::string tail = read_at(tail_start, static_cast<std::size_t>(archive_size - tail_start));
  if (tail.size() < kEndSize) return false;
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (little(tail, at, 4) != kEndSignature) continue;
    out.entries = little(tail, at + 10, 2);
    out.size = little(tail, at + 12, 4);
    out.offset = little(tail, at + 16, 4);
    if (out.entries != 0xffff && out.size != 0xffffffff && out.offset != 0xffffffff) return true;
    // A ZIP64 archive: the locator just before the end record names the larger record.
    const std::uint64_t end_at = tail_start + at;
    if (end_at < 20) return false;
    const std::string locator = read_at(end_at - 20, 20);
    if (locator.size() < 20 || little(locator, 0, 4) != kEnd64LocatorSignature) return false;
    const std::string end64 = read_at(little(locator, 8, 8), 56);
    if (end64.size() < 56 || little(end64, 0, 4) != kEnd64Signature) return false;
    out.entries = little(end64, 32, 8);
    out.size = little(end64, 40, 8);
    out.offset = little(end64, 48, 8);
    return true;
  }
  return false;
}

}  // namespace

std::map<std::uint64_t, std::string> zip_names_with_nul(std::uint64_t archive_size, const ReadAt& read_at) {
  std::map<std::uint64_t, std::string> out;
  Directory dir;
  if (!find_directory(archive_size, read_at, dir) || dir.size > kMaxDirectory || dir.offset > archive_size)
    return out;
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
