#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <string_view>
#include <thread>
#include <vector>

#include "app/core/app.h"
#include "fixtures.h"
#include "handoff/commands.h"
#include "handoff/handoff.h"
#include "handoff/local_address.h"
#include "handoff/token.h"
#include "library/library.h"
#include "playlist/playlist.h"
#include "platform/fake/fake_framework.h"

using namespace nuvra;

namespace {

// A client socket to 127.0.0.1:port; reads are bounded so a broken server fails the test, not hangs it.
// A receive buffer, when given, is set before the connection so that it bounds the window.
int connect_to(uint16_t port, int receive_buffer = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void send_text(int fd, const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// Reads to the end; `reset` tells whether the connection ended with a reset instead of a close.
std::string read_all(int fd, bool* reset = nullptr) {
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  if (reset) *reset = n < 0 && errno == ECONNRESET;
  return out;
}

std::string round_trip(uint16_t port, const std::string& request) {
  int fd = connect_to(port);
  if (fd < 0) return "<no connection>";
  send_text(fd, request);
  std::string out = read_all(fd);
  ::close(fd);
  return out;
}

struct Reply {
  std::string head, body;
  std::string status() const { return head.substr(9, head.find("\r\n") - 9); }
};
Reply split(const std::string& raw) {
  auto end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return {raw, ""};
  return {raw.substr(0, end + 4), raw.substr(end + 4)};
}

std::string head(const std::string& status, const std::string& type, size_t n) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
         std::to_string(n) + "\r\nConnection: close\r\n\r\n";
}

// Waits (bounded) until the server no longer accepts connections.
bool server_gone(uint16_t port) {
  for (int i = 0; i < 400; ++i) {
    int fd = connect_to(port);
    if (fd < 0) return true;
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::optional<std::string> fake_video_id(const std::string& link) {
  const std::string p = "https://youtu.be/";
  if (link.starts_with(p)) return link.substr(p.size());
  return std::nullopt;
}

class HandoffServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The YouTube account's side, as that feature will provide it.
    app.provide(HandoffYoutube{.list_title = [this](App&) { return youtube_title; }, .video_id = fake_video_id});
    song = dir.file("song.mp3");
    other = dir.file("notes.txt");
    std::ofstream(song, std::ios::binary) << std::string(20000, '\x5a') << "end";
    std::ofstream(other) << "not audio, still offered";
    queue.entries = {
        {song, "Song", 12.5, EntrySource::Local},
        {dir.file("deleted.mp3"), "Gone", 1, EntrySource::Local},
        {"https://youtu.be/abcdefghijk", "Clip", NAN, EntrySource::Youtube},
        {"https://www.youtube.com/playlist?list=PL1", "List", 0, EntrySource::Youtube},
        {dir.path().string(), "Folder", 0, EntrySource::Local},
        {"spotify:track:1", "Sp", 3, EntrySource::Spotify},
        {"http://radio.invalid/live#live", "Radio", 0, EntrySource::Stream},
        {other, "Notes", 2, EntrySource::Local},
    };
  }
  void TearDown() override {
    if (handoff) handoff->stop();
    if (port) server_gone(port);
  }

  HandoffSources sources() {
    HandoffSources s;
    s.queue = [this](App&) { return queue; };
    s.playback = [this](App&) { return playback; };
    s.local_address = [] { return std::optional<std::string>("127.0.0.1"); };
    s.listen_address = "127.0.0.1";
    s.limits = limits;
    s.new_token = [] { return std::string(kToken); };
    return s;
  }

  HandoffOffer start() {
    if (!handoff) handoff = std::make_unique<Handoff>(sources());
    auto offer = handoff->start(app);
    EXPECT_TRUE(offer.ok()) << (offer.ok() ? "" : offer.error());
    if (!offer.ok()) return {};
    port = static_cast<uint16_t>(std::stoi(offer->address.substr(offer->address.find(':') + 1)));
    return *offer;
  }

  std::string get(const std::string& route, const std::string& method = "GET") {
    return round_trip(port, method + " /" + token + "/" + route + " HTTP/1.1\r\nHost: x\r\n\r\n");
  }

  fixtures::TempDir dir;
  std::string song, other;
  platform::FakeFramework fw;
  App app{fw};
  PlaylistSnapshot queue;
  PlaybackPoint playback{42.5, false};
  std::optional<std::string> youtube_title;
  ServerLimits limits;
  std::unique_ptr<Handoff> handoff;
  uint16_t port = 0;
  static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
  std::string token = kToken;
};

}  // namespace

TEST_F(HandoffServer, OfferTakesFilesAndVideosOnly) {
  auto offer = start();
  EXPECT_EQ(offer.tracks, 3u);   // song, the video, notes.txt
  EXPECT_EQ(offer.skipped, 5u);
  EXPECT_EQ(offer.name, "Z komputera");
  EXPECT_EQ(offer.address, "127.0.0.1:" + std::to_string(port));

  Reply r = split(get("manifest"));
  EXPECT_EQ(r.head, head("200 OK", "application/json", r.body.size()));
  Json m = Json::parse(r.body);
  EXPECT_EQ(m["name"], "Z komputera");
  ASSERT_EQ(m["tracks"].size(), 3u);
  EXPECT_EQ(m["tracks"][0].dump(), R"({"name":"song.mp3","title":"Song","duration":12.5,"size":20003})");
  EXPECT_EQ(m["tracks"][1].dump(), R"({"name":"","title":"Clip","duration":null,"size":0,"youtube":"abcdefghijk"})");
  EXPECT_EQ(m["tracks"][2]["name"], "notes.txt");
}

TEST_F(HandoffServer, ListNamePrefersTheActiveLibraryList) {
  HandoffSources s = sources();
  s.active_list_name = [](App&) { return std::optional<std::string>("Ulubione"); };
  youtube_title = "YT";
  EXPECT_EQ(handoff_list_name(app, s), "Ulubione");
  s.active_list_name = [](App&) { return std::nullopt; };
  EXPECT_EQ(handoff_list_name(app, s), "YT");
}

TEST_F(HandoffServer, RoutesAndNotFound) {
  start();
  const std::string bytes = fixtures::bytes_of(song);
  const std::string not_found = head("404 Not Found", "text/plain", 0);
  struct Case {
    std::string request;
    std::string expected;  // the whole reply
  } cases[] = {
      {"GET /" + token + "/track/0 HTTP/1.1\r\n\r\n", head("200 OK", "application/octet-stream", bytes.size()) + bytes},
      {"GET /" + token + "/track/+0 HTTP/1.1\r\n\r\n", head("200 OK", "application/octet-stream", bytes.size()) + bytes},
      {"GET /" + token + "/track/0002 HTTP/1.1\r\nX: y\r\n\r\n",
       head("200 OK", "application/octet-stream", 24) + "not audio, still offered"},
      {"GET /" + token + "/track/1 HTTP/1.1\r\n\r\n", not_found},  // the video
      {"GET /" + token + "/track/3 HTTP/1.1\r\n\r\n", not_found},
      {"GET /" + token + "/track/-1 HTTP/1.1\r\n\r\n", not_found},
      {"GET /" + token + "/track/1a HTTP/1.1\r\n\r\n", not_found},
      {"GET /" + token + "/track/ HTTP/1.1\r\n\r\n", not_found},
      {"GET /" + token + "/track/++0 HTTP/1.1\r\n\r\n", not_found},
      {"GET /" + token + "/track/18446744073709551616 HTTP/1.1\r\n\r\n", not_found},
      {"GET /" + token + "/manifest?x=1 HTTP/1.1\r\n\r\n", not_found},
      {"HEAD /" + token + "/manifest HTTP/1.1\r\n\r\n", not_found},
      {"get /" + token + "/manifest HTTP/1.1\r\n\r\n", not_found},
      {"POST /" + token + "/manifest HTTP/1.1\r\n\r\n", not_found},
      {"GET /" + token + "/finish HTTP/1.1\r\n\r\n", not_found},
      {"GET /0123456789abcdef0123456789abcdee/manifest HTTP/1.1\r\n\r\n", not_found},
      {"GET /" + token + "x/manifest HTTP/1.1\r\n\r\n", not_found},
      {"GET /" + token + " HTTP/1.1\r\n\r\n", not_found},
      {"GET\r\n\r\n", not_found},
      {"\r\n\r\n", not_found},
  };
  for (const auto& c : cases) EXPECT_EQ(round_trip(port, c.request), c.expected) << c.request;
}

TEST_F(HandoffServer, TrackIsSentAtItsCurrentLengthAndAMissingFileGetsNoReply) {
  start();
  std::ofstream(song, std::ios::binary | std::ios::app) << "grown";
  Reply r = split(get("track/0"));
  EXPECT_EQ(r.body.size(), 20008u);
  EXPECT_EQ(r.head, head("200 OK", "application/octet-stream", 20008));
  std::filesystem::remove(song);
  EXPECT_EQ(get("track/0"), "");
}

// A track far larger than the socket buffers arrives byte for byte, and never more than its
// length when the request came: the file is changed while the peer holds the rest back.
TEST_F(HandoffServer, ALongTrackArrivesWholeAndAtMostItsLengthAtTheRequest) {
  constexpr std::size_t kLength = 32u << 20;
  std::string original(kLength, '\0');
  std::uint32_t x = 12345;
  for (auto& c : original) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);  // no repeats an offset slip would hide
  start();
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::size_t expected;  // bytes of `original` the body holds
  } cases[] = {
      {"unchanged", [] {}, kLength},
      {"grown", [this] { std::ofstream(song, std::ios::binary | std::ios::app) << std::string(1u << 20, 'g'); }, kLength},
      {"shrunk", [this] { std::filesystem::resize_file(song, 24u << 20); }, 24u << 20},
  };
  for (const auto& c : cases) {
    std::ofstream(song, std::ios::binary | std::ios::trunc) << original;
    int fd = connect_to(port, 1 << 16);
    ASSERT_GE(fd, 0);
    send_text(fd, "GET /" + token + "/track/0 HTTP/1.1\r\n\r\n");
    std::string raw;
    char buf[4096];
    while (raw.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      ASSERT_GT(n, 0) << c.what;
      raw.append(buf, static_cast<std::size_t>(n));
    }
    c.meanwhile();  // the server is stuck far before the cut: the buffers hold a few MiB at most
    raw += read_all(fd);
    ::close(fd);
    Reply r = split(raw);
    EXPECT_EQ(r.head, head("200 OK", "application/octet-stream", kLength)) << c.what;
    ASSERT_EQ(r.body.size(), c.expected) << c.what;
    EXPECT_TRUE(r.body == std::string_view(original).substr(0, c.expected)) << c.what;
  }
}

// A peer that resets its connection in the middle of a track ends only that connection: the
// program goes on and the slot is free for the next request.
TEST_F(HandoffServer, APeerGoneMidTrackFreesItsSlot) {
  limits.max_connections = 1;
  std::filesystem::resize_file(song, 64u << 20);
  start();
  for (int round = 0; round < 3; ++round) {
    int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    send_text(fd, "GET /" + token + "/track/0 HTTP/1.1\r\n\r\n");
    char buf[65536];
    ASSERT_GT(::recv(fd, buf, sizeof buf, 0), 0);
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    std::string reply;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reply.empty() && std::chrono::steady_clock::now() < until) {
      reply = get("manifest");  // refused at once while the slot is still taken
      if (reply.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling the condition
    }
    EXPECT_EQ(split(reply).status(), "200 OK") << round;
  }
}

TEST_F(HandoffServer, FinishWithABodyGetsItsReplyAndEndsTheServer) {
  queue.current = 0;
  start();
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  const std::string body(200000, 'b');
  send_text(fd, "POST /" + token + "/finish HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body);
  // A close with the body unread would reset the connection, and many phone systems then drop
  // the reply they had already received.
  bool reset = true;
  Reply r = split(read_all(fd, &reset));
  ::close(fd);
  EXPECT_FALSE(reset);
  EXPECT_EQ(r.head, head("200 OK", "application/json", r.body.size()));
  EXPECT_EQ(r.body, R"({"current":0,"position":42.5})");
  bool done = false;
  for (const auto& e : fw.emitted())
    if (e.event == "handoff:done") done = e.payload == "null";
  EXPECT_TRUE(done);
  EXPECT_TRUE(server_gone(port));
}

TEST_F(HandoffServer, FinishNamesTheCurrentOfferedTrack) {
  struct Case {
    std::optional<size_t> current;
    bool finished;
    std::string reply;
  } cases[] = {
      {0, false, R"({"current":0,"position":42.5})"},
      {0, true, R"({"current":0,"position":0.0})"},
      {2, false, R"({"current":1,"position":0.0})"},   // a video: the phone starts it at 0
      {7, false, R"({"current":2,"position":42.5})"},
      {6, false, R"({"current":null,"position":0.0})"},  // the radio was not offered
      {std::nullopt, false, R"({"current":null,"position":0.0})"},
  };
  start();
  auto s = sources();
  ServedList list;
  list.tracks = {*track_from_entry(queue.entries[0], fake_video_id),
                 *track_from_entry(queue.entries[2], fake_video_id),
                 *track_from_entry(queue.entries[7], fake_video_id)};
  for (const auto& c : cases) {
    queue.current = c.current;
    playback.finished = c.finished;
    EXPECT_EQ(finish_handoff(app, s, list).dump(), c.reply);
  }
  // Paths compare component by component.
  queue.entries[0].path = dir.path().string() + "//song.mp3";
  queue.current = 0;
  playback.finished = false;
  EXPECT_EQ(finish_handoff(app, s, list).dump(), R"({"current":0,"position":42.5})");
}

TEST_F(HandoffServer, OversizedRequestLineAndHeadersAreCutOff) {
  start();
  // Each of these would be a valid manifest request but for its size.
  EXPECT_EQ(round_trip(port, "GET /" + token + "/manifest HTTP/1.1" + std::string(8200, ' ') + "\r\n\r\n"), "");
  EXPECT_EQ(split(round_trip(port, "GET /" + token + "/manifest HTTP/1.1" + std::string(8000, ' ') + "\r\n\r\n")).status(),
            "200 OK");
  EXPECT_EQ(round_trip(port, "GET /" + token + "/manifest HTTP/1.1\r\n" + std::string(20000, 'h') + "\r\n\r\n"), "");
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "X-" + std::to_string(i) + ": y\r\n";
  EXPECT_EQ(round_trip(port, "GET /" + token + "/manifest HTTP/1.1\r\n" + many + "\r\n"), "");
  EXPECT_EQ(round_trip(port, "GET /" + token + "/man\xff" "ifest HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(split(get("manifest")).status(), "200 OK");  // still serving
}

// When every slot is taken, a new connection takes the place of the oldest one that has not sent
// its whole request: the real request is answered, the idle peers lose their connections.
TEST_F(HandoffServer, ANewConnectionTakesTheSlotOfTheOldestIdleOne) {
  limits.max_connections = 2;
  start();
  int a = connect_to(port), b = connect_to(port);
  send_text(a, "GET /");  // both stay idle, holding their slots
  send_text(b, "GET /");
  EXPECT_EQ(split(get("manifest")).status(), "200 OK");
  EXPECT_EQ(read_all(a), "") << "the oldest idle connection was closed";
  int c = connect_to(port);  // takes the free slot beside b
  send_text(c, "GET /");
  EXPECT_EQ(split(get("manifest")).status(), "200 OK");
  EXPECT_EQ(read_all(b), "") << "b was the oldest idle one now";
  char byte;
  EXPECT_EQ(::recv(c, &byte, 1, MSG_DONTWAIT), -1) << "the newest idle one keeps its connection";
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  for (int fd : {a, b, c}) ::close(fd);
}

// Sixteen peers that each send a byte of their request line every 20 ms hold every slot; a
// real request is still answered at once, and each dripping connection is ended by the whole
// request's deadline although it never goes quiet for long.
TEST_F(HandoffServer, DrippingPeersNeitherLockOutRealRequestsNorKeepTheirConnections) {
  limits.max_connections = 16;
  limits.request_deadline = std::chrono::milliseconds(1500);
  start();
  std::atomic<bool> stop{false};
  std::atomic<int> ended{0}, under_way{0};
  std::vector<std::thread> drips;
  for (int i = 0; i < 16; ++i) {
    int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    drips.emplace_back([fd, &stop, &ended, &under_way, this] {
      const std::string request = "GET /" + token + "/manifest HTTP/1.1\r\n" + std::string(4000, 'x');
      for (std::size_t i = 0; i < request.size(); ++i) {
        const char ch = request[i];
        if (i == 10) under_way.fetch_add(1);
        if (stop.load()) break;
        if (::send(fd, &ch, 1, MSG_NOSIGNAL) != 1) {
          ended.fetch_add(1);
          break;
        }
        // Peeks whether the server has closed its end meanwhile.
        char probe;
        ssize_t n = ::recv(fd, &probe, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
          ended.fetch_add(1);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the drip's own pace
      }
      ::close(fd);
    });
  }
  // The real requests come while all sixteen drips are under way.
  const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (under_way.load() + ended.load() < 16 && std::chrono::steady_clock::now() < started)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling the condition
  for (int i = 0; i < 3; ++i) EXPECT_EQ(split(get("manifest")).status(), "200 OK") << i;
  // 4000 bytes at one per 20 ms would take 80 s: every drip must end long before that.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ended.load() < 16 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling the condition
  EXPECT_EQ(ended.load(), 16);
  stop = true;
  for (auto& t : drips) t.join();
}

TEST_F(HandoffServer, PeerThatStopsReadingDoesNotKeepItsSlot) {
  limits.max_connections = 1;
  limits.write_timeout = std::chrono::milliseconds(200);
  std::filesystem::resize_file(song, 64u << 20);  // far more than the socket buffers hold
  start();
  int stalled = connect_to(port);
  int small = 1;
  ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  send_text(stalled, "GET /" + token + "/track/0 HTTP/1.1\r\n\r\n");  // and never reads
  std::string reply;
  for (int i = 0; i < 500 && reply.empty(); ++i) {
    reply = get("manifest");
    if (reply.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(split(reply).status(), "200 OK");
  ::close(stalled);
}

TEST_F(HandoffServer, SilentConnectionIsClosedWithoutReply) {
  limits.request_deadline = std::chrono::milliseconds(100);
  start();
  int fd = connect_to(port);
  EXPECT_EQ(read_all(fd), "");
  ::close(fd);
}

TEST_F(HandoffServer, StopDeadlineAndRestart) {
  start();
  const uint16_t first = port;
  start();  // a second start ends the first server
  EXPECT_NE(port, first);
  EXPECT_TRUE(server_gone(first));
  EXPECT_EQ(split(get("manifest")).status(), "200 OK");

  // A start that fails has still ended the running handoff.
  const uint16_t second = port;
  queue.entries.clear();
  EXPECT_EQ(handoff->start(app).error(), "lista jest pusta albo jej plików nie ma już na dysku");
  EXPECT_TRUE(server_gone(second));
  handoff->stop();  // nothing running: nothing happens
  port = 0;
}

TEST_F(HandoffServer, DeadlineEndsServing) {
  limits.deadline = std::chrono::milliseconds(0);
  start();
  EXPECT_TRUE(server_gone(port));
}

TEST(HandoffOffer, FailuresAndTheQrImage) {
  platform::FakeFramework fw;
  App app(fw);
  fixtures::TempDir dir;
  std::ofstream(dir.file("a.flac")) << "x";
  HandoffSources s;
  s.queue = [&](App&) {
    PlaylistSnapshot q;
    q.entries = {{dir.file("a.flac"), "A", 1, EntrySource::Local}};
    return q;
  };
  s.listen_address = "127.0.0.1";
  s.local_address = [] { return std::optional<std::string>(); };
  Handoff none(s);
  EXPECT_EQ(none.start(app).error(), "komputer nie jest podłączony do sieci lokalnej");

  s.local_address = [] { return std::optional<std::string>("192.0.2.7"); };
  Handoff h(s);
  auto offer = h.start(app);
  ASSERT_TRUE(offer.ok());
  h.stop();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(offer->qr, m, std::regex(R"re(width="(\d+)" height="(\d+)" viewBox="0 0 (\d+) (\d+)")re")));
  const int size = std::stoi(m[1]);
  EXPECT_GE(size, 240);
  EXPECT_EQ(m[1], m[2]);
  EXPECT_TRUE(offer->qr.starts_with("<?xml"));
  EXPECT_NE(offer->qr.find("fill=\"#ffffff\""), std::string::npos);
  // The link "nuvra-handoff://192.0.2.7:PORT/<32 hex>" needs version 4 at level M: 33 modules,
  // 41 with the quiet zone, so 6 pixels a module; the top-left finder starts dark at (24, 24).
  EXPECT_EQ(size, 41 * 6);
  EXPECT_NE(offer->qr.find("d=\"M24 24h6v6h-6z"), std::string::npos);
}

TEST(HandoffToken, HexAndRandomness) {
  EXPECT_EQ(hex_encode(std::string("\x0a\xff\x00", 3)), "0aff00");
  const std::string a = new_handoff_token(), b = new_handoff_token();
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}")));
  EXPECT_NE(a, b);
  EXPECT_TRUE(token_matches(a, a));
  EXPECT_FALSE(token_matches(a, b));
  EXPECT_FALSE(token_matches(a.substr(0, 31), a));
}

TEST(HandoffAddress, LoopbackOnlyMeansNoNetwork) {
  EXPECT_EQ(local_network_address({"127.0.0.1:9"}), std::nullopt);
  EXPECT_EQ(local_network_address({"not an address", "127.0.0.2:9"}), std::nullopt);
}

TEST(HandoffDefaults, QueueAndListNameComeFromTheRegisteredObjects) {
  platform::FakeFramework fw;
  App app(fw);
  fixtures::TempDir dir;
  std::ofstream(dir.file("a.flac")) << "x";
  auto playlist = std::make_shared<Playlist>();
  playlist->replace({{dir.file("a.flac"), "A", 1, EntrySource::Local}}, 0);
  app.manage(playlist);
  auto library = std::make_shared<Library>();
  library->restore({Node{7, "Moja lista", {}, {}}}, 7, {}, {});
  app.manage(library);

  HandoffSources s;
  s.listen_address = "127.0.0.1";
  s.local_address = [] { return std::optional<std::string>("127.0.0.1"); };
  Handoff h(s);
  auto offer = h.start(app);
  ASSERT_TRUE(offer.ok()) << offer.error();
  h.stop();
  EXPECT_EQ(offer->name, "Moja lista");
  EXPECT_EQ(offer->tracks, 1u);
}

TEST(HandoffCommands, StopWithNothingRunningAnswersNull) {
  platform::FakeFramework fw;
  App app(fw);
  app.manage(std::make_shared<Handoff>());
  CommandTable table;
  register_handoff_commands(table);
  Call stop(app, "handoff_stop", "playlist", Json::object());
  Answer a = (*table.find("handoff_stop"))(stop);
  EXPECT_TRUE(a.ok);
  EXPECT_TRUE(a.value.is_null());
  app.manage(std::make_shared<Playlist>());  // an empty queue: nothing to offer
  Call start(app, "handoff_start", "playlist", Json::object());
  a = (*table.find("handoff_start"))(start);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "lista jest pusta albo jej plików nie ma już na dysku");
}
