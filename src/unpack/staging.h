#pragma once
// An install folder filled beside its final place under a hidden name (one beginning with ".",
// which no listing of installed things takes) and moved into place by one rename, so the final
// place never holds a half-written copy. The folder is removed when the object goes away unless
// it was moved into place.
//
//   auto st = StagingFolder::create(skins_dir, ".instalacja-" + name);
//   st->write_file("skin.json", bytes);       // any number of files, in any folders below
//   st->place(name);                          // refuses when anything is at skins_dir/name
//   st->replace(id);                          // or: swap with the installed copy, drop the old
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace nuvra::unpack {

class StagingFolder {
 public:
  // `parent`/`hidden_name`: a leftover of that name (an install that ended half-way) is removed
  // with its contents, failures ignored, and the folder is created with any missing parents. The
  // error is the system's text. `hidden_name` must begin with ".".
  static Result<StagingFolder> create(const std::string& parent, const std::string& hidden_name);

  StagingFolder(StagingFolder&&) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  ~StagingFolder();

  const std::string& path() const { return path_; }

  // A new file at `relative`, a path that `zip_safe_path` accepts as it stands (no "..", no
  // root); missing folders on the way are made, an existing file is replaced. The error is the
  // system's text ("niebezpieczna ścieżka" for a path outside the folder).
  Result<void> write_file(std::string_view relative, std::string_view bytes);
  // The same with the content made by `fill`, which gets the file open for writing.
  Result<void> write_file_with(std::string_view relative, const std::function<Result<void>(int fd)>& fill);
  Result<void> make_folder(std::string_view relative);

  // Moves the folder to `parent`/`final_name`; fails (EEXIST's text) when anything is there, an
  // empty folder included. The files are flushed to the disk first.
  Result<void> place(const std::string& final_name);

  // Puts the folder at `parent`/`final_name` in one exchange with what is there (or as `place`
  // when nothing is); the previous copy is then removed, a failure of that ignored.
  Result<void> replace(const std::string& final_name);

 private:
  StagingFolder(std::string parent, std::string path) : parent_(std::move(parent)), path_(std::move(path)) {}
  Result<std::string> target(std::string_view relative) const;
  std::string parent_;
  std::string path_;
  bool done_ = false;
};

// Removes a file or a folder with everything in it (links are removed, never followed). The
// error is the system's text; a path where nothing is counts as removed.
Result<void> remove_tree(const std::string& path);

}  // namespace nuvra::unpack
