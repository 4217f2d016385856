#pragma once
// A fake catalogue server over real TLS on 127.0.0.1 with a certificate made for this run, and the
// catalogue settings that point every service at it. Routes are rewritten between requests; every
// request target is logged byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "common/json.h"
#include "sources/catalogue_settings.h"

namespace nuvra::testing {

class FakeCatalogue {
 public:
  // Starts the server (HTTPS unless `plain`); fails the test when it cannot.
  explicit FakeCatalogue(bool plain = false) {
    dir_ = std::filesystem::temp_directory_path() / ("nuvra-fake-catalogue-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
    set_routes(Json::object());
    std::string cmd = std::string("python3 ") + NUVRA_FAKE_CATALOGUE + " --routes " + (dir_ / "routes.json").string() +
                      " --log " + (dir_ / "requests.log").string();
    if (!plain) {
      const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                               "-addext subjectAltName=IP:127.0.0.1 -keyout " + (dir_ / "key.pem").string() +
                               " -out " + (dir_ / "cert.pem").string() + " >/dev/null 2>&1";
      if (std::system(make.c_str()) != 0) ADD_FAILURE() << "openssl could not make a certificate";
      cmd += " --cert " + (dir_ / "cert.pem").string() + " --key " + (dir_ / "key.pem").string();
    }
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_ = to_child[1];
    FILE* out = ::fdopen(from_child[0], "r");
    char line[32] = {0};
    if (!out || !std::fgets(line, sizeof line, out)) ADD_FAILURE() << "the fake catalogue did not start";
    port_ = std::atoi(line);
    if (out) std::fclose(out);
  }
  ~FakeCatalogue() {
    if (stdin_ >= 0) ::close(stdin_);  // the server ends when its input closes
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  int port() const { return port_; }
  std::string origin(bool plain = false) const {
    return std::string(plain ? "http" : "https") + "://127.0.0.1:" + std::to_string(port_);
  }
  std::string cert() const { return (dir_ / "cert.pem").string(); }
  std::filesystem::path dir() const { return dir_; }

  // Every service at this server. The time-outs are generous for a loaded machine; the tests of
  // slow servers set short ones themselves.
  sources::CatalogueSettings settings() const {
    sources::CatalogueSettings s = sources::default_catalogue_settings();
    s.hosts.radio = {origin(), origin(), origin(), origin()};
    s.hosts.audius = {origin(), origin(), origin()};
    s.hosts.jamendo = s.hosts.archive = s.hosts.itunes = origin();
    s.agent.ca_file = cert();
    s.agent.read_timeout = std::chrono::milliseconds(10000);
    s.agent.deadline = std::chrono::milliseconds(60000);
    return s;
  }

  void set_routes(const Json& routes) {
    const auto tmp = dir_ / "routes.json.tmp";
    std::ofstream(tmp) << routes.dump();
    std::filesystem::rename(tmp, dir_ / "routes.json");
  }
  // One JSON reply at a path.
  void answer(const std::string& path, const Json& reply) { set_routes(Json{{path, {{"body", reply.dump()}}}}); }

  // The request targets so far, in order; forgets them.
  std::vector<std::string> take_requests() {
    std::vector<std::string> out;
    for (auto& line : take_log())
      if (line.starts_with("GET ")) out.push_back(line.substr(4));
    return out;
  }

  // Every line of the request log so far ("GET target", "POST target body", "AUTH value"); forgets
  // them. The server appends while this reads, so the file is never cut: a line it wrote between a
  // read and a truncation would be lost. What has been taken is remembered by its offset, and a
  // line still being written waits for the next call.
  std::vector<std::string> take_log() {
    std::vector<std::string> out;
    std::ifstream in(dir_ / "requests.log", std::ios::binary);
    in.seekg(taken_);
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    for (std::size_t end; (end = rest.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(rest.substr(start, end - start));
    taken_ += static_cast<std::streamoff>(start);
    return out;
  }

  std::string write_file(const std::string& name, const std::string& bytes) const {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
  std::streamoff taken_ = 0;  // bytes of the request log already taken
};

}  // namespace nuvra::testing
