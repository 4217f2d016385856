/*
 * Builds a folder under a hidden name inside the destination's parent and publishes it with one
 * rename or exchange. `create` clears the name and makes the folder, the writing methods pass
 * their relative path through `target` before they touch the disk, and `place` or `replace` ends
 * the work. `done_` tells the destructor whether `path_` is still this object's to delete: a
 * successful rename sets it, and so does moving the object away.
 */
#include "unpack/staging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "unpack/zip_archive.h"

namespace nuvra::unpack {
namespace fs = std::filesystem;
namespace {

Error os_error(int err) { return fail(std::strerror(err)); }
Error fs_error(const std::error_code& ec) { return os_error(ec.value()); }

// `write` may take fewer bytes than asked, so the loop goes on from where it stopped; a call
// interrupted by a signal is simply repeated.
Result<void> write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return {};
}

}  // namespace

Result<void> remove_tree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fs_error(ec);
  return {};
}

Result<StagingFolder> StagingFolder::create(const std::string& parent, const std::string& hidden_name) {
  if (hidden_name.size() < 2 || hidden_name[0] != '.' || hidden_name.find('/') != std::string::npos)
    return fail("niebezpieczna ścieżka");
  std::string path = (fs::path(parent) / hidden_name).string();
  (void)remove_tree(path);
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return fs_error(ec);
  return StagingFolder(parent, std::move(path));
}

StagingFolder::StagingFolder(StagingFolder&& o) noexcept
    : parent_(std::move(o.parent_)), path_(std::move(o.path_)), done_(o.done_) {
  // Without this the moved-from object's destructor would delete the folder that the new object
  // now fills.
  o.done_ = true;
}

StagingFolder::~StagingFolder() {
  if (!done_) (void)remove_tree(path_);
}

Result<std::string> StagingFolder::target(std::string_view relative) const {
  auto safe = zip_safe_path(relative);
  // `zip_safe_path` also rewrites names, so its answer must equal the input: "a/../b" would come
  // back as "b" and is refused here instead of landing under another name.
  if (!safe || *safe != relative) return fail("niebezpieczna ścieżka");
  return path_ + "/" + *safe;
}

Result<void> StagingFolder::make_folder(std::string_view relative) {
  auto t = target(relative);
  if (!t) return t.take_error();
  std::error_code ec;
  fs::create_directories(*t, ec);
  if (ec) return fs_error(ec);
  return {};
}

Result<void> StagingFolder::write_file_with(std::string_view relative, const std::function<Result<void>(int fd)>& fill) {
  auto t = target(relative);
  if (!t) return t.take_error();
  const fs::path file(*t);
  // For a file directly in the staging folder there is nothing to make, since `create` made that
  // folder.
  if (file.parent_path() != fs::path(path_)) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return fs_error(ec);
  }
  // Nothing in the folder is a link (only this object writes there), and none is followed.
  const int fd = ::open(t->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return os_error(errno);
  Result<void> filled = fill(fd);
  // `close` can report a write error that came late, so its failure counts, but an earlier error
  // from `fill` wins. The descriptor is closed here on success and failure alike, so `fill` must
  // leave it open.
  if (::close(fd) != 0 && filled) return os_error(errno);
  return filled;
}

Result<void> StagingFolder::write_file(std::string_view relative, std::string_view bytes) {
  return write_file_with(relative, [&](int fd) { return write_all(fd, bytes); });
}

// One flush of the file system instead of one per file: the rename that follows publishes the
// folder, and it must not publish files that a crash could still leave empty.
Result<void> StagingFolder::place(const std::string& final_name) {
  // A failed flush returns before the rename with `done_` still false, so nothing is published and
  // the destructor clears the folder.
  if (auto f = files::flush_file_system(path_); !f) return f;
  auto r = files::rename_no_replace(path_, (fs::path(parent_) / final_name).string());
  if (r) done_ = true;
  return r;
}

Result<void> StagingFolder::replace(const std::string& final_name) {
  const std::string final_path = (fs::path(parent_) / final_name).string();
  std::error_code ec;
  // `symlink_status` looks at the link itself, so a dangling link counts as present and goes
  // through the exchange.
  if (!fs::exists(fs::symlink_status(final_path, ec))) return place(final_name);
  if (auto f = files::flush_file_system(path_); !f) return f;
  // After the exchange our path holds the previous copy, which the destructor removes.
  return files::exchange_paths(path_, final_path);
}

}  // namespace nuvra::unpack
