/*
 * Finds, checks, measures and deletes cached stem sets on disk. A track's key comes from its path,
 * size, modification time and engine, so a changed file simply leads to another folder. Checking
 * an entry reads its record first, because the record supplies the generation, the stem count and
 * the frame count that the stem files are then held against. Nothing is remembered between calls;
 * each one looks at the disk again.
 */
#include "deconstruct/cache/analysis_cache.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>

#include "common/atomic_file.h"
#include "common/path_text.h"
#include "common/utf8.h"
#include "platform/paths.h"

namespace nuvra::deconstruct {

namespace {

// std::to_string has no 128-bit overload. Digits come out lowest first and are put in front; zero
// is handled apart because the loop would leave the text empty.
std::string u128_decimal(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

}  // namespace

std::optional<fs::path> stem_data_dir() {
  auto d = paths::roaming_dir();
  if (!d) return std::nullopt;
  return fs::path(*d) / "deconstruct";
}

std::optional<fs::path> stem_cache_dir() {
  auto d = paths::local_dir();
  if (!d) return std::nullopt;
  return fs::path(*d) / "deconstruct";
}

std::optional<std::string> cache_key(std::string_view path, std::string_view engine) {
  struct stat st {};
  if (::stat(text_to_path(path).c_str(), &st) != 0) return std::nullopt;
  // A negative time would wrap to a huge number in the unsigned arithmetic below.
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  // Widened before multiplying, so no value of the seconds can overflow: 2 s and 5 ns give
  // 2000000005.
  const unsigned __int128 ns =
      static_cast<unsigned __int128>(st.st_mtim.tv_sec) * 1000000000u + static_cast<unsigned>(st.st_mtim.tv_nsec);
  // Every part of this text, its order and its separators decide the key; changing any of them
  // makes existing entries unreachable.
  std::string text = "v2|";
  text += lossy_utf8(path);
  text.append("|").append(std::to_string(static_cast<unsigned long long>(st.st_size))).append("|");
  text.append(u128_decimal(ns)).append("|");
  text += engine;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  std::string key;
  char hex[3];
  // 12 bytes of the digest give 24 hex digits; `hex` has room for two digits and the terminating
  // zero.
  for (int i = 0; i < 12; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    key += hex;
  }
  return key;
}

// `i` is the stem's index in Analysis::stems. Only builds the path, without checking that the file
// exists.
fs::path stem_path(const fs::path& root, std::string_view key, std::string_view generation, std::size_t i) {
  fs::path p = root / std::string(key);
  if (!generation.empty()) p /= std::string(generation);
  return p / ("stem-" + std::to_string(i) + ".pcm");
}

std::optional<std::uint64_t> stem_file_bytes(std::uint64_t frames) {
  std::uint64_t out = 0;
  // Overflows from 2^62 frames on; the frame count comes from a file, so a wrapped product could
  // otherwise match a small stem file.
  if (__builtin_mul_overflow(frames, std::uint64_t{4}, &out)) return std::nullopt;
  return out;
}

EntryCheck check_cache_entry(const fs::path& root, std::string_view key, std::optional<std::uint32_t> track_rate) {
  const fs::path meta = root / std::string(key) / "meta.json";
  std::error_code ec;
  // An error while looking counts as no entry too, so `problem` stays empty.
  if (!fs::exists(meta, ec)) return {};
  auto text = read_file(meta.string());
  if (!text) return {std::nullopt, "nie mogę odczytać meta.json: " + text.error()};
  auto a = parse_analysis(*text);
  if (!a) return {std::nullopt, "meta.json jest nieprawidłowy: " + a.error()};
  // For example, 44100 frames need 176400 bytes in every stem file.
  const auto want = stem_file_bytes(a->frames);
  if (!want) return {std::nullopt, "meta.json podaje niemożliwą liczbę ramek (" + std::to_string(a->frames) + ")"};
  for (std::size_t i = 0; i < a->stems.size(); ++i) {
    const auto file = stem_path(root, key, a->generation, i);
    const std::string name = file.filename().string() + " (" + a->stems[i].id + ")";
    const auto size = fs::file_size(file, ec);
    // Any failure to get the size is reported as a missing file, not only a true absence.
    if (ec) return {std::nullopt, "brak pliku ścieżki " + name};
    if (size == *want) continue;
    std::string why = "plik ścieżki " + name + " ma " + std::to_string(size) + " B zamiast " + std::to_string(*want) +
                      " B (" + std::to_string(a->frames) + " ramek stereo po 4 B)";
    // Half the expected size, such as 88200 bytes for 44100 frames, fits one 2-byte channel
    // instead of two.
    if (size * 2 == *want) why += ": zapisany jako mono";
    return {std::nullopt, why};
  }
  // A missing or zero track rate means it is unknown, and the comparison is skipped.
  if (track_rate && *track_rate != 0 && a->sample_rate != *track_rate)
    return {std::nullopt, "ścieżki mają inną częstotliwość próbkowania niż utwór (" + std::to_string(a->sample_rate) +
                              " Hz zamiast " + std::to_string(*track_rate) + " Hz)"};
  return {std::move(*a), {}};
}

std::optional<Analysis> read_cache_entry(const fs::path& root, std::string_view key,
                                         std::optional<std::uint32_t> track_rate) {
  // Drops the reason; callers that have to explain a refusal need check_cache_entry.
  return check_cache_entry(root, key, track_rate).entry;
}

std::uint64_t dir_size(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return 0;
  std::uint64_t total = 0;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code e;
    // symlink_status does not follow links, so a link to a folder is not entered and a link cycle
    // cannot cause endless recursion.
    const auto st = it->symlink_status(e);
    if (e) continue;
    if (fs::is_directory(st)) {
      total += dir_size(it->path());
      continue;
    }
    struct stat s {};
    // lstat gives a link's own size, not that of its target.
    if (::lstat(it->path().c_str(), &s) == 0) total += static_cast<std::uint64_t>(s.st_size);
  }
  return total;
}

void remove_cache_path(const fs::path& root, const std::optional<std::string>& key) {
  // Passing an error code selects the overloads that do not throw for file system errors; its
  // value is left unread.
  std::error_code ec;
  if (key)
    fs::remove_all(root / *key, ec);
  else
    fs::remove_all(root, ec);
}

void remove_samples_files(const fs::path& root) {
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    constexpr std::string_view head = ".input-", tail = ".f32";
    // The length test comes first so that the subtraction below it cannot wrap. It also demands at
    // least one character between head and tail: ".input-.f32" has exactly 11 and is kept.
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    // A separate error code, so that one file that cannot be removed does not end the loop, which
    // stops on `ec`.
    std::error_code e;
    if (it->is_regular_file(e)) fs::remove(it->path(), e);
  }
}

}  // namespace nuvra::deconstruct
