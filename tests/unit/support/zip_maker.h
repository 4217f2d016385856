#pragma once
// ZIP archives made at test time with libzip, and byte patches that make them hostile (a name
// with a NUL, a size that lies, a damaged header). Link libzip (nuvra_unpack brings it).
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace nuvra::testing {

struct ZipItem {
  std::string name = {};
  std::string data = {};
  std::optional<std::uint32_t> unix_mode = std::nullopt;  // stored as made on Unix
  bool store = false;                      // stored instead of deflated
  bool msdos = false;                      // made on MS-DOS (attributes without a mode)
  std::string password = {};               // encrypted (traditional PKWARE) when given
};

inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_zip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("zip_open");
  for (const auto& it : items) {
    zip_source_t* src = zip_source_buffer(z, it.data.data(), it.data.size(), 0);
    const bool folder = !it.name.empty() && it.name.back() == '/';
    const zip_int64_t i = folder && it.data.empty() ? zip_dir_add(z, it.name.substr(0, it.name.size() - 1).c_str(), ZIP_FL_ENC_GUESS)
                                                    : zip_file_add(z, it.name.c_str(), src, ZIP_FL_ENC_GUESS);
    if (folder && it.data.empty()) zip_source_free(src);
    if (i < 0) throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(z));
    if (it.store) zip_set_file_compression(z, i, ZIP_CM_STORE, 0);
    if (it.unix_mode) zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, *it.unix_mode << 16);
    if (!it.password.empty() && zip_file_set_encryption(z, i, ZIP_EM_TRAD_PKWARE, it.password.c_str()) != 0)
      throw std::runtime_error("zip_file_set_encryption");
    if (it.msdos) zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_DOS, 0x20);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close");
}

inline std::string make_zip(const std::vector<ZipItem>& items) {
  char tmpl[] = "/tmp/nuvra-zip-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) throw std::runtime_error("mkstemp");
  ::close(fd);
  const std::filesystem::path p = tmpl;
  write_zip(p, items);
  std::string bytes = read_bytes(p);
  std::filesystem::remove(p);
  return bytes;
}

// Every occurrence of `from` (a name, say) replaced by `to` of the same length.
inline std::string patch(std::string zip, const std::string& from, const std::string& to) {
  for (std::size_t at = zip.find(from); at != std::string::npos; at = zip.find(from, at + to.size()))
    zip.replace(at, from.size(), to);
  return zip;
}

// The uncompressed size that the central directory and the local header state for entry `name`
// set to `size` (the content stays as it is: a lying size).
inline std::string set_declared_size(std::string zip, const std::string& name, std::uint32_t size) {
  auto put32 = [&](std::size_t at) {
    for (int k = 0; k < 4; ++k) zip[at + k] = static_cast<char>((size >> (8 * k)) & 0xff);
  };
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
    const auto n = static_cast<unsigned char>(zip[at + 28]) | (static_cast<unsigned char>(zip[at + 29]) << 8);
    if (zip.compare(at + 46, n, name) == 0) put32(at + 24);
  }
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4)) {
    const auto n = static_cast<unsigned char>(zip[at + 26]) | (static_cast<unsigned char>(zip[at + 27]) << 8);
    if (zip.compare(at + 30, n, name) == 0) put32(at + 22);
  }
  return zip;
}


// The archive with a comment that holds a second, empty end record: a reader that searches back
// from the end finds that one first, libzip reads the real directory before it.
inline std::string with_fake_end_record(std::string zip) {
  const std::string fake = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 != zip.size()) throw std::runtime_error("no end record without a comment");
  zip[end + 20] = static_cast<char>(fake.size());
  zip[end + 21] = 0;
  return zip + fake;
}

}  // namespace nuvra::testing
