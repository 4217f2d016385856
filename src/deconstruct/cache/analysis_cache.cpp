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
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  const unsigned __int128 ns =
      static_cast<unsigned __int128>(st.st_mtim.tv_sec) * 1000000000u + static_cast<unsigned>(st.st_mtim.tv_nsec);
  std::string text = "v2|";
  text += lossy_utf8(path);
  text.append("|").append(std::to_string(static_cast<unsigned long long>(st.st_size))).append("|");
  text.append(u128_decimal(ns)).append("|");
  text += engine;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  std::string key;
  char hex[3];
  for (int i = 0; i < 12; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    key += hex;
  }
  return key;
}

fs::path stem_path(const fs::path& root, std::string_view key, std::string_view generation, std::size_t i) {
  fs::path p = root / std::string(key);
  if (!generation.empty()) p /= std::string(generation);
  return p / ("stem-" + std::to_string(i) + ".pcm");
}

std::optional<std::uint64_t> stem_file_bytes(std::uint64_t frames) {
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(frames, std::uint64_t{4}, &out)) return std::nullopt;
  return out;
}

std::optional<Analysis> read_cache_entry(const fs::path& root, std::string_view key) {
  auto text = read_file((root / std::string(key) / "meta.json").string());
  if (!text) return std::nullopt;
  auto a = parse_analysis(*text);
  if (!a) return std::nullopt;
  const auto want = stem_file_bytes(a->frames);
  if (!want) return std::nullopt;
  for (std::size_t i = 0; i < a->stems.size(); ++i) {
    std::error_code ec;
    const auto size = fs::file_size(stem_path(root, key, a->generation, i), ec);
    if (ec || size != *want) return std::nullopt;
  }
  return std::move(*a);
}

std::uint64_t dir_size(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return 0;
  std::uint64_t total = 0;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code e;
    const auto st = it->symlink_status(e);
    if (e) continue;
    if (fs::is_directory(st)) {
      total += dir_size(it->path());
      continue;
    }
    struct stat s {};
    if (::lstat(it->path().c_str(), &s) == 0) total += static_cast<std::uint64_t>(s.st_size);
  }
  return total;
}

void remove_cache_path(const fs::path& root, const std::optional<std::string>& key) {
  std::error_code ec;
  if (key)
    fs::remove_all(root / *key, ec);
  else
    fs::remove_all(root, ec);
}

}  // namespace nuvra::deconstruct
