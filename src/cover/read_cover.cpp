#include "cover/read_cover.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/path_text.h"
#include "common/regular_file.h"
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

// The picture `name` of the folder: a regular file beneath it (a link that leads out of the
// folder, to /proc or to a device is refused), at most kMaxCoverBytes long whatever its size
// says (files of /proc report 0).
Result<std::string> read_picture(const std::filesystem::path& folder, const std::string& name) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(std::strerror(errno));
  auto fd = open_regular_file_beneath(dir, name);
  ::close(dir);
  if (!fd) return fd.take_error();
  std::string out;
  char buf[65536];
  Result<std::string> result = fail("");
  for (;;) {
    const ssize_t n = ::read(*fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = fail(std::strerror(errno));
      break;
    }
    if (n == 0) {
      result = std::move(out);
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > kMaxCoverBytes) {
      result = fail("plik jest większy niż " + std::to_string(kMaxCoverBytes) + " bajtów");
      break;
    }
  }
  ::close(*fd);
  return result;
}

}  // namespace

std::optional<std::string> read_cover(const std::string& audio_path) {
  namespace fs = std::filesystem;
  const fs::path audio(text_to_path(audio_path));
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
  auto bytes = read_picture(folder, listing[*chosen].name);
  if (!bytes) {
    log::warn(kLog, "nie mogę odczytać okładki " + path_to_text(picture.native()) + ": " + bytes.error());
    return std::nullopt;
  }
  log::info(kLog, "okładka: " + path_to_text(picture.native()));
  std::string ext = picture.extension().string();
  if (!ext.empty()) ext = lower_text(ext.substr(1));
  return "data:" + cover_mime_type(ext) + ";base64," + base64(*bytes);
}

}  // namespace nuvra
