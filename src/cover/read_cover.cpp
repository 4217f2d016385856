#include "cover/read_cover.h"

#include <sodium.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "cover/cover_choice.h"
#include "platform/log.h"

namespace nuvra {
namespace {

constexpr const char* kLog = "nuvra_lib::cover";

std::string base64(const std::string& bytes) {
  const std::size_t len = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(len, '\0');
  sodium_bin2base64(out.data(), len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(len - 1);  // the terminating zero
  return out;
}

}  // namespace

std::optional<std::string> read_cover(const std::string& audio_path) {
  namespace fs = std::filesystem;
  const fs::path audio(audio_path);
  const fs::path folder = audio.parent_path();
  const fs::path stem = audio.stem();
  if (folder.empty() || stem.empty()) return std::nullopt;
  const std::string audio_stem = lower_text(stem.string());

  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<FolderEntry> listing;
  for (const fs::directory_entry& entry : it) {
    std::error_code size_ec;
    // A folder bearing an image name counts like a file; reading it fails later and is logged.
    std::uint64_t size = entry.is_directory(size_ec) ? 0 : entry.file_size(size_ec);
    if (size_ec) continue;
    listing.push_back({entry.path().filename().string(), size});
  }
  auto chosen = choose_cover(audio_stem, listing);
  if (!chosen) return std::nullopt;

  const fs::path picture = folder / listing[*chosen].name;
  auto bytes = read_file(picture.string());
  if (!bytes) {
    log::warn(kLog, "nie mogę odczytać okładki " + picture.string() + ": " + bytes.error());
    return std::nullopt;
  }
  log::info(kLog, "okładka: " + picture.string());
  std::string ext = picture.extension().string();
  if (!ext.empty()) ext = lower_text(ext.substr(1));
  return "data:" + cover_mime_type(ext) + ";base64," + base64(*bytes);
}

}  // namespace nuvra
