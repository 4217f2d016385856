/*
 * Makes audio files with command-line tools, each once per process, and hands out their paths. A
 * helper for a derived format first asks for its source file and then puts that path into its own
 * command. All files lie in one temporary folder, which a static object removes at exit.
 */
#include "fixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

namespace nuvra::audio::testing {

namespace {
struct Folder {
  std::filesystem::path path;
  Folder() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/nuvra-audio-fixtures-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    path = tmpl;
  }
  ~Folder() {
    // The error code keeps remove_all from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

const std::filesystem::path& fixture_dir() {
  static Folder folder;
  return folder.path;
}

// The parentheses make the redirection cover every command in the text, not only the last.
bool run(const std::string& command) { return std::system(("( " + command + " ) >/dev/null 2>&1").c_str()) == 0; }

std::string fixture(const std::string& name, const std::string& command) {
  static std::mutex lock;
  static std::map<std::string, std::string> made;
  // Held while the command runs, so a second thread asking for the same name waits for the
  // finished file. The mutex is not recursive; nested helpers work because the source file is made
  // while the arguments are built, before this lock is taken.
  std::lock_guard guard(lock);
  if (auto it = made.find(name); it != made.end()) return it->second;
  const std::string out = (fixture_dir() / name).string();
  std::string cmd = command;
  for (size_t at; (at = cmd.find("{out}")) != std::string::npos;) cmd.replace(at, 5, "'" + out + "'");
  if (!run(cmd)) throw std::runtime_error("fixture failed: " + cmd);
  // Stored only after success and under the name alone, so a failed command is tried again and a
  // name must always go with the same command.
  made[name] = out;
  return out;
}

std::string sine_wav() {
  return fixture("sine.wav", "sox -D -n -r 44100 -c 2 -b 16 {out} synth 1 sine 440 gain -6");
}
std::string sine_flac() { return fixture("sine.flac", "sox '" + sine_wav() + "' {out}"); }
std::string sine_mp3() {
  return fixture("sine.mp3", "ffmpeg -v error -y -i '" + sine_wav() + "' -c:a libmp3lame -b:a 128k {out}");
}
std::string sine_aac_m4a() {
  return fixture("sine.m4a", "ffmpeg -v error -y -i '" + sine_wav() + "' -c:a aac -b:a 128k {out}");
}
std::string sine_aac_adts() {
  return fixture("sine.aac", "ffmpeg -v error -y -i '" + sine_wav() + "' -c:a aac -b:a 128k -f adts {out}");
}
std::string opus_ogg() {
  const std::string src = fixture("opus-src.wav", "sox -n -r 48000 -c 2 -b 16 {out} synth 1 sine 440 sine 660 gain -6");
  return fixture("sine.opus", "opusenc --quiet '" + src + "' {out}");
}
std::string opus_webm() {
  return fixture("sine.webm", "ffmpeg -v error -y -i '" + opus_ogg() + "' -c copy {out}");
}
std::string opus_mp4() {
  return fixture("sine-opus.mp4", "ffmpeg -v error -y -i '" + opus_ogg() + "' -c copy {out}");
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace nuvra::audio::testing
