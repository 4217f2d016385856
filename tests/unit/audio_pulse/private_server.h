#pragma once
// A PulseAudio server of a test's own, started as the test session starts its server (null sinks
// nuvra_a at 48 kHz and nuvra_b at 44.1 kHz) but in a private runtime folder, so that a test can
// kill it and start it again without touching the session's server the other tests play to.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../audio/wait.h"

namespace nuvra::testing {

class PrivateSoundServer {
 public:
  PrivateSoundServer() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nuvra-pulse-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
  }
  ~PrivateSoundServer() {
    kill_now();
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // What PULSE_SERVER names to reach it.
  std::string address() const { return "unix:" + dir_ + "/native"; }

  // Starts the server and waits until it answers; false when it does not.
  bool start() {
    if (dir_.empty() || pid_) return false;
    const std::string log = dir_ + "/pulse.log";
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
      setenv("PULSE_RUNTIME_PATH", dir_.c_str(), 1);
      setenv("PULSE_STATE_PATH", (dir_ + "/state").c_str(), 1);
      unsetenv("PULSE_SERVER");
      // The session's server holds the server name on the session bus; this one stays off it.
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      if (FILE* f = std::freopen(log.c_str(), "a", stdout)) (void)f;
      dup2(STDOUT_FILENO, STDERR_FILENO);
      execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
             "--load=module-native-protocol-unix",
             "--load=module-null-sink sink_name=nuvra_a sink_properties=device.description=NuvraA rate=48000",
             "--load=module-null-sink sink_name=nuvra_b sink_properties=device.description=NuvraB rate=44100",
             "--load=module-always-sink", static_cast<char*>(nullptr));
      _exit(127);
    }
    pid_ = child;
    const std::string probe = "pactl -s " + address() + " info >/dev/null 2>&1";
    return fixtures::wait_until([&] { return running() && std::system(probe.c_str()) == 0; }, 30);
  }

  // Ends the server at once, as a crash would, and reaps it.
  void kill_now() {
    if (!pid_) return;
    kill(*pid_, SIGKILL);
    int status = 0;
    waitpid(*pid_, &status, 0);
    pid_.reset();
  }

  std::string log_path() const { return dir_ + "/pulse.log"; }

 private:
  bool running() {
    int status = 0;
    if (pid_ && waitpid(*pid_, &status, WNOHANG) != 0) pid_.reset();  // it ended (and is reaped)
    return pid_.has_value();
  }

  std::string dir_;
  std::optional<pid_t> pid_;
};

// Points every sound-server client of this process (and the tools it starts) at `address` for as
// long as it lives.
class ServerAddress {
 public:
  explicit ServerAddress(const std::string& address) {
    if (const char* old = std::getenv("PULSE_SERVER")) old_ = old;
    setenv("PULSE_SERVER", address.c_str(), 1);
  }
  ~ServerAddress() {
    if (old_)
      setenv("PULSE_SERVER", old_->c_str(), 1);
    else
      unsetenv("PULSE_SERVER");
  }
  ServerAddress(const ServerAddress&) = delete;
  ServerAddress& operator=(const ServerAddress&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace nuvra::testing
