#pragma once
// Small audio files made at test time with the system's sox/ffmpeg tools, in a fresh folder.
#include <filesystem>
#include <string>

namespace fixtures {

// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs a shell command line built by the test (never from outside input); true on exit status 0.
bool run(const std::string& command);
// Runs a command and gives its standard output.
std::string output_of(const std::string& command);
// The whole file.
std::string bytes_of(const std::string& path);
// A single shell_word shell word.
std::string shell_word(const std::string& s);

}  // namespace fixtures
