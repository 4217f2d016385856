#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests: one thread per connection, every response
// closes its connection. The test decides each response from the request.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nuvra::audio::testing {

struct HttpRequest {
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::optional<std::string> header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::nullopt : std::optional(it->second);
  }
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<size_t> cut_after;   // close the connection after this many body bytes
  bool stall_before_headers = false; // say nothing until the server stops
  bool stall_after_cut = false;      // at cut_after, hold the connection open instead of closing
  // Send the body one byte at a time, this far apart (until it ends or the server stops).
  std::optional<std::chrono::milliseconds> trickle;
};

class TestHttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&, size_t index)>;
  explicit TestHttpServer(Handler handler);
  ~TestHttpServer();

  std::string url(const std::string& path) const;
  std::vector<HttpRequest> requests() const;

  // A ranged file response: 206 with Content-Range for a "bytes=N-" request, else 200.
  static HttpResponse ranged(const HttpRequest& req, const std::string& body, bool accept_ranges = true);

 private:
  void serve(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex lock_;
  std::condition_variable stop_cv_;
  std::vector<HttpRequest> requests_;
  std::vector<std::thread> workers_;
};

}  // namespace nuvra::audio::testing
