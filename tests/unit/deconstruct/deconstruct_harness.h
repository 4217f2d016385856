#pragma once
// The stem feature over the fake framework: its data and cache folders in a temporary folder,
// the play queue, the command table, and the test add-on installed as a real program in an
// add-ons folder with the behaviour it is told to have.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_harness.h"
#include "deconstruct/addon.h"
#include "plugins/installed.h"
#include "plugins/plugins.h"
#include "deconstruct/commands.h"
#include "deconstruct/deconstruct.h"
#include "playlist/playlist.h"

namespace nuvra::testing {

namespace fs = std::filesystem;

// Waits (up to a minute) for `done`, looking again whenever an event is emitted or 10 ms pass.
inline bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

inline bool process_gone(pid_t pid) {
  // Gone, or at least not a zombie of ours: /proc/<pid> is absent once it has been reaped.
  return pid > 0 && !fs::exists("/proc/" + std::to_string(pid));
}

// The child processes of this test process, zombies included, as /proc lists them.
inline std::vector<pid_t> child_processes() {
  std::vector<pid_t> out;
  const pid_t self = ::getpid();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const auto name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Another process of the machine may end while it is read: its stat then reads as an error.
    std::string stat;
    try {
      std::ifstream f(e.path() / "stat");
      stat.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
      continue;
    }
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == self) out.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return out;
}

// True once no child of this process is left, running or unreaped (waits up to a minute).
inline bool no_child_left() {
  return eventually([] { return child_processes().empty(); });
}

// A 16-bit stereo WAV of `seconds` at `rate` with the sum of sines of the given (Hz, amplitude).
inline void write_tone_wav(const std::string& path, std::uint32_t rate, double seconds,
                           const std::vector<std::pair<double, double>>& tones) {
  const std::uint32_t frames = static_cast<std::uint32_t>(rate * seconds);
  std::vector<std::int16_t> pcm(frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i) {
    double v = 0;
    for (auto [hz, amp] : tones) v += amp * std::sin(2 * M_PI * hz * i / rate);
    const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    pcm[2 * i] = pcm[2 * i + 1] = s;
  }
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t bytes = frames * 4;
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

class DeconstructHarness : public AppHarness<> {
 protected:
  DeconstructHarness() {
    use_temp_folder(true);
    ::setenv("XDG_CACHE_HOME", (dir / "local").c_str(), 1);
    state = std::make_shared<Deconstruct>();
    state->timing.probe_wait = std::chrono::milliseconds(10'000);
    state->timing.grace = std::chrono::milliseconds(300);
    app.manage(state);
    playlist = std::make_shared<Playlist>();
    app.manage(playlist);
    app.manage(std::make_shared<plugins::Plugins>());
    register_deconstruct_commands(table);
    addon_dir = dir / "app.nuvra.player" / "plugins" / "deconstruct";
  }

  // Installs the test add-on as a real add-on: its program and plugin.json in the add-ons folder.
  void install_addon(const std::string& behaviour = "normal") {
    fs::create_directories(addon_dir);
    fs::copy_file(NUVRA_BANDS_ADDON, addon_dir / "bands", fs::copy_options::overwrite_existing);
    std::ofstream(addon_dir / "plugin.json")
        << Json{{"id", "deconstruct"}, {"name", "Dekonstrukcja"}, {"version", "1.2.0"}, {"api", 1},
                {"platform", plugins::platform_key()}, {"kind", "program"}, {"executable", "bands"}}
               .dump();
    set_behaviour(behaviour);
  }
  void set_behaviour(const std::string& b) { std::ofstream(addon_dir / "behaviour") << b; }
  std::string received() const {
    std::ifstream f(addon_dir / "received.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  pid_t addon_pid() const {
    std::ifstream f(addon_dir / "pid");
    pid_t p = -1;
    f >> p;
    return p;
  }
  void forget_addon_run() {
    std::error_code ec;
    fs::remove(addon_dir / "received.txt", ec);
    fs::remove(addon_dir / "pid", ec);
  }

  // A local track of the given tones as the queue's current entry.
  std::string queue_tone(const std::vector<std::pair<double, double>>& tones, double seconds = 1.0,
                         std::uint32_t rate = 44100) {
    const std::string path = (dir / ("tone-" + std::to_string(++tracks_) + ".wav")).string();
    write_tone_wav(path, rate, seconds, tones);
    playlist->replace({Entry{path, "Ton", seconds, EntrySource::Local}}, 0);
    return path;
  }

  Answer request(Json r) { return call("deconstruct", Json{{"request", std::move(r)}}); }
  Json status() {
    auto a = request({{"op", "status"}});
    EXPECT_TRUE(a.ok) << a.error;
    return a.value;
  }
  bool job_running() {
    std::lock_guard lock(state->mutex);
    return state->job && state->job->running;
  }
  bool wait_job_end() {
    return eventually([&] { return !job_running(); });
  }
  fs::path cache_root() const { return dir / "local" / "app.nuvra.player" / "deconstruct"; }

  std::shared_ptr<Deconstruct> state;
  std::shared_ptr<Playlist> playlist;
  fs::path addon_dir;

 private:
  int tracks_ = 0;
};

}  // namespace nuvra::testing
