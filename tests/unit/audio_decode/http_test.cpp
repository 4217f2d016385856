// The HTTP source against a local server: lengths and hints, ranged re-requests and the skip-ahead,
// the one retry, live streams, the errors, and aborting a transfer while the server stalls.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

#include "audio/decode/opened_track.h"
#include "audio/http/http_source.h"
#include "fixtures.h"
#include "http_server.h"

namespace nuvra::audio {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Byte i is (7i + i/251) mod 256. The first term alone repeats after 256 bytes, so data read from
// an offset wrong by 256 or 64 KiB would still compare equal. The slow i/251 term breaks that:
// byte 0 is 0 but byte 256 is 1, and bytes 65536 apart differ by 5 or 6.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return s;
}

// Waits for what another thread brings about; the bound only keeps a broken build from hanging.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    // The deadline is looked at only after done() has said no, so a condition that comes true
    // during the last sleep still counts as success.
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Collects up to n bytes over as many reads as it takes, since one read may give fewer than asked.
// The result is shorter than n if the stream ends or a read fails, so callers compare the whole
// string and notice a short one. A failure is reported with EXPECT because ASSERT cannot be used
// in a function that returns a value.
std::string read_n(HttpSource& src, size_t n) {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    auto r = src.read(reinterpret_cast<uint8_t*>(out.data() + got), n - got);
    EXPECT_TRUE(r.ok()) << r.error();
    // A read of 0 bytes marks the end of the stream. Without this exit a caller asking for more
    // than there is, such as 6000 bytes of a 5000 byte body, would loop for ever.
    if (!r.ok() || *r == 0) break;
    got += *r;
  }
  out.resize(got);
  return out;
}

// The type is compared without its parameters, case and outer spaces, and it wins over the
// address: audio/aacp on a.mp3 gives aac. A type that names no format falls back to the extension,
// which ends before a query or fragment. The dot in h.example must not be taken for the start of
// an extension, and an unknown one such as mpeg4 gives no hint.
TEST(HttpHeaders, HintFromTypeOrAddress) {
  struct Case {
    std::optional<std::string_view> type;
    const char* url;
    std::optional<std::string> hint;
  } cases[] = {
      {"Audio/MPEG; charset=utf-8", "http://h/stream", "mp3"},
      {" audio/x-flac ", "http://h/x", "flac"},
      {"application/octet-stream", "http://h/a.FLAC?x=1", "flac"},
      {std::nullopt, "http://h/a.ogg#frag", "ogg"},
      {"text/html", "http://h/stream", std::nullopt},
      {std::nullopt, "http://h/b.mpeg4", std::nullopt},
      {std::nullopt, "http://h.example/dir/stream", std::nullopt},
      {"audio/aacp", "http://h/a.mp3", "aac"},
  };
  for (const auto& c : cases) EXPECT_EQ(http_hint(c.type, c.url), c.hint) << c.url;
}

// For a 206 the length is the total after the slash in Content-Range. Content-Length then covers
// only the part sent, so it is no fallback when the total is "*" or the header is absent. For a
// 200 the roles swap: Content-Range is ignored and Content-Length counts. A number may have a plus
// sign, but "12x" is refused whole rather than read as 12.
TEST(HttpHeaders, LengthFromRangeOrLength) {
  EXPECT_EQ(http_length(206, "bytes 0-99/1000", std::nullopt), 1000u);
  EXPECT_EQ(http_length(206, "bytes 0-99/ +1000 ", "5"), 1000u);
  EXPECT_EQ(http_length(206, "bytes 0-99/*", "100"), std::nullopt);
  EXPECT_EQ(http_length(206, std::nullopt, "100"), std::nullopt);
  EXPECT_EQ(http_length(200, "bytes 0-99/1000", "100"), 100u);
  EXPECT_EQ(http_length(200, std::nullopt, "+42"), 42u);
  EXPECT_EQ(http_length(200, std::nullopt, "12x"), std::nullopt);
  EXPECT_EQ(http_length(200, std::nullopt, std::nullopt), std::nullopt);
}

// The handler ignores the Range header and answers 200, which is how a server without range
// support looks to the source.
TEST(HttpSourceTest, PlainResponseHasLengthButNoSeeking) {
  const std::string body = pattern(5000);
  TestHttpServer server([&](const HttpRequest&, size_t) {
    HttpResponse r;
    r.body = body;
    return r;
  });
  auto src = HttpSource::open(server.url("/a.mp3"));
  ASSERT_TRUE(src.ok()) << src.error();
  EXPECT_EQ((*src)->byte_length(), 5000u);
  EXPECT_FALSE((*src)->is_seekable());
  EXPECT_EQ((*src)->hint(), "mp3");
  EXPECT_EQ((*src)->seek(10, SeekFrom::Start).error(), "strumienia nie da się przewijać");
  // Reading from byte 0 after the refused seek shows that the refusal did not move the position.
  // Asking for 6000 bytes also runs into the end of the 5000 byte body, which must come as a read
  // of 0 and not as an error.
  EXPECT_EQ(read_n(**src, 6000), body);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("range"), "bytes=0-");
  EXPECT_EQ(server.requests()[0].header("user-agent"), "Nuvra/1.0");
}

TEST(HttpSourceTest, SeekRules) {
  const std::string body = pattern(100);
  TestHttpServer server([&](const HttpRequest& req, size_t) { return TestHttpServer::ranged(req, body, false); });
  auto src = HttpSource::open(server.url("/x"));
  ASSERT_TRUE(src.ok()) << src.error();
  EXPECT_TRUE((*src)->is_seekable());  // a 206 is enough, without Accept-Ranges
  EXPECT_EQ((*src)->byte_length(), 100u);
  EXPECT_EQ(*(*src)->seek(-10, SeekFrom::End), 90u);
  EXPECT_EQ(read_n(**src, 10), body.substr(90));
  // The reads above left the position at 100, so -200 would land at -100, which is refused.
  EXPECT_EQ((*src)->seek(-200, SeekFrom::Current).error(), "przewinięcie przed początek");
  // A target past the end is accepted as it stands, not clamped to 100. The read that follows then
  // reports the end with 0 bytes.
  EXPECT_EQ(*(*src)->seek(500, SeekFrom::Start), 500u);
  uint8_t b[4];
  auto r = (*src)->read(b, 4);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, 0u);
}

// A jump ahead either discards bytes from the open response or asks for a new one. The request
// count tells which happened, and the pattern proves that the bytes come from the right offset in
// both cases. The two jumps ahead, of 102,390 and 307,200 bytes, lie on either side of the limit.
TEST(HttpSourceTest, ShortJumpsReadThroughLongOnesReRequest) {
  const std::string body = pattern(1 << 20);
  TestHttpServer server([&](const HttpRequest& req, size_t) { return TestHttpServer::ranged(req, body); });
  auto opened = HttpSource::open(server.url("/big"));
  ASSERT_TRUE(opened.ok()) << opened.error();
  HttpSource& src = **opened;
  EXPECT_EQ(read_n(src, 10), body.substr(0, 10));

  ASSERT_TRUE(src.seek(100 * 1024, SeekFrom::Start).ok());  // 100 KiB ahead: read through
  EXPECT_EQ(read_n(src, 100), body.substr(100 * 1024, 100));
  EXPECT_EQ(server.requests().size(), 1u);

  // The last read ended at 102,500, so the target is 409,700. The gap is counted from the reader's
  // position, not from the start of the file.
  const uint64_t far = 100 * 1024 + 100 + 300 * 1024;  // 300 KiB ahead: a new request
  ASSERT_TRUE(src.seek(static_cast<int64_t>(far), SeekFrom::Start).ok());
  EXPECT_EQ(read_n(src, 100), body.substr(far, 100));
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].header("range"), "bytes=" + std::to_string(far) + "-");

  ASSERT_TRUE(src.seek(5, SeekFrom::Start).ok());  // any step back: a new request
  EXPECT_EQ(read_n(src, 100), body.substr(5, 100));
  ASSERT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.requests()[2].header("range"), "bytes=5-");
}

// What a later request may be answered with when the first one was a proper 206. The seek itself
// succeeds both times; the answer shows only in the read after it.
TEST(HttpSourceTest, ReRequestAnswers) {
  const std::string body = pattern(400 * 1024);
  // The connection threads read this while the test thread changes it, hence the atomic. It is
  // declared before the server so that it is still alive while the server shuts down.
  std::atomic<int> later_status{200};
  TestHttpServer server([&](const HttpRequest& req, size_t) {
    // The request made by open starts at 0 and gets its range. One that starts further on gets the
    // status under test.
    if (req.header("range") == "bytes=0-") return TestHttpServer::ranged(req, body);
    HttpResponse r;
    r.status = later_status;
    // A 200 carries the file from byte 0 again. Taking it as the continuation at 399,360 would
    // hand the reader the wrong bytes, so it has to be an error.
    if (r.status == 200) r.body = body;
    return r;
  });
  {
    auto src = HttpSource::open(server.url("/s"));
    ASSERT_TRUE(src.ok()) << src.error();
    // 390 KiB ahead is too far to read through, so the next read has to send a second request.
    ASSERT_TRUE((*src)->seek(390 * 1024, SeekFrom::Start).ok());
    uint8_t b[16];
    auto r = (*src)->read(b, sizeof b);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "serwer nie wznawia pobierania");
  }
  later_status = 416;
  {
    auto src = HttpSource::open(server.url("/s"));
    ASSERT_TRUE(src.ok()) << src.error();
    ASSERT_TRUE((*src)->seek(390 * 1024, SeekFrom::Start).ok());
    uint8_t b[16];
    auto r = (*src)->read(b, sizeof b);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, 0u);  // the stream simply ends there
  }
}

TEST(HttpSourceTest, OneBrokenResponseIsRetriedAtItsPosition) {
  const std::string body = pattern(200 * 1024);
  TestHttpServer server([&](const HttpRequest& req, size_t index) {
    HttpResponse r = TestHttpServer::ranged(req, body);
    // Only the first connection breaks, after 70,000 of 204,800 bytes. The second request gets its
    // range in full, so the one retry is enough to finish the body.
    if (index == 0) r.cut_after = 70000;
    return r;
  });
  auto src = HttpSource::open(server.url("/r"));
  ASSERT_TRUE(src.ok()) << src.error();
  EXPECT_EQ(read_n(**src, body.size()), body);
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // Dropping the 6 characters of "bytes=" leaves "N-", and stoull stops at the dash:
  // "bytes=65536-" gives 65536.
  const uint64_t resumed = std::stoull(reqs[1].header("range").value().substr(6));
  EXPECT_GT(resumed, 0u);
  // The start is checked as a range because the source may have taken in fewer than the 70,000
  // bytes sent when the break reached it. The equal body above already proves that nothing was
  // lost or repeated.
  EXPECT_LE(resumed, 70000u);
}

TEST(HttpSourceTest, LiveStreamHasNoRangeNoLengthAndNoRetry) {
  const std::string body = pattern(100 * 1024);
  TestHttpServer server([&](const HttpRequest&, size_t) {
    HttpResponse r;
    r.body = body;
    // The server offers ranges, yet the source must stay unseekable: the live mark in the address
    // decides, not the headers.
    r.headers.push_back({"Accept-Ranges", "bytes"});
    r.cut_after = 50000;
    return r;
  });
  // The mark is given twice to check that both are stripped, from url() as well as from the path
  // the server sees.
  auto src = HttpSource::open(server.url("/radio#live#live"));
  ASSERT_TRUE(src.ok()) << src.error();
  EXPECT_TRUE((*src)->live());
  EXPECT_EQ((*src)->url(), server.url("/radio"));
  EXPECT_EQ((*src)->byte_length(), std::nullopt);
  EXPECT_FALSE((*src)->is_seekable());
  EXPECT_FALSE(server.requests()[0].header("range").has_value());
  EXPECT_EQ(server.requests()[0].path, "/radio");

  // The buffer is larger than the 50,000 bytes that arrive, so the loop below does not end up
  // asking for 0 bytes and mistaking the answer for the end of the stream.
  std::string got(body.size(), '\0');
  size_t at = 0;
  // Declared outside the loop so that the result that ended it can be examined afterwards.
  Result<size_t> r = size_t{0};
  while ((r = (*src)->read(reinterpret_cast<uint8_t*>(got.data() + at), got.size() - at)) && *r > 0) at += *r;
  EXPECT_FALSE(r.ok());  // the cut is an error for a live stream, not retried
  EXPECT_TRUE(r.error().starts_with("połączenie nie powiodło się: ")) << r.error();
  // The bytes that came before the cut are all delivered before the error is reported.
  EXPECT_EQ(at, 50000u);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpSourceTest, FirstRequestErrors) {
  TestHttpServer server([&](const HttpRequest& req, size_t) {
    HttpResponse r;
    if (req.path == "/missing") r.status = 404;
    if (req.path == "/to-file") {
      r.status = 302;
      r.headers.push_back({"Location", "file:///etc/passwd"});
    }
    return r;
  });
  // The message must quote the address as the caller gave it, with the live mark, although the
  // request goes out without it.
  const std::string missing = server.url("/missing#live");
  auto r = HttpSource::open(missing);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "nie mogę połączyć się z " + missing + ": połączenie nie powiodło się: HTTP 404");

  // Redirects go to http and https only.
  r = HttpSource::open(server.url("/to-file"));
  ASSERT_FALSE(r.ok());
  // Only the start of the message is compared; the reason after it is left open.
  EXPECT_TRUE(r.error().starts_with("nie mogę połączyć się z " + server.url("/to-file") +
                                    ": połączenie nie powiodło się: "))
      << r.error();

  // Nothing listens on port 1.
  r = HttpSource::open("http://127.0.0.1:1/x");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("nie mogę połączyć się z http://127.0.0.1:1/x: połączenie nie powiodło się: "));
}

TEST(HttpSourceTest, AbortEndsTransfersWhileTheServerStalls) {
  const std::string body = pattern(100000);
  TestHttpServer server([&](const HttpRequest& req, size_t) {
    HttpResponse r;
    r.body = body;
    if (req.path == "/silent") r.stall_before_headers = true;
    if (req.path == "/halfway") {
      r.cut_after = 1000;
      r.stall_after_cut = true;
    }
    return r;
  });
  HttpOptions options;
  options.read_timeout = 60s;  // far beyond the test's patience: only the abort can end these waits
  // The flag is shared by pointer, so a store made here is seen by a transfer already running on
  // another thread.
  options.abort = std::make_shared<std::atomic<bool>>(false);

  // Stalled before any header: open returns once aborted. The server has the request first, so
  // the abort meets a transfer that is waiting, not one that has not started.
  auto opening = std::async(std::launch::async, [&] { return HttpSource::open(server.url("/silent"), options); });
  ASSERT_TRUE(eventually([&] { return server.requests().size() == 1; }));
  ASSERT_EQ(opening.wait_for(100ms), std::future_status::timeout) << "only the abort can end this open";
  options.abort->store(true);
  // 20 s is far below the 60 s read timeout, so a result within it can only come from the abort.
  // If this check fails, the future's destructor still waits for the task, which keeps the objects
  // it refers to alive until it ends.
  ASSERT_EQ(opening.wait_for(20s), std::future_status::ready);
  auto failed = opening.get();
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("nie mogę połączyć się z "));

  // Stalled in the body: a read blocked on the stream returns once aborted, and is not retried.
  options.abort->store(false);
  auto src = HttpSource::open(server.url("/halfway"), options);
  ASSERT_TRUE(src.ok()) << src.error();
  // Takes everything the server sends before it stalls. Otherwise the next read could be served
  // from those bytes and would not block.
  EXPECT_EQ(read_n(**src, 1000), body.substr(0, 1000));
  auto reading = std::async(std::launch::async, [&] {
    uint8_t b[100];
    return (*src)->read(b, sizeof b);
  });
  ASSERT_EQ(reading.wait_for(100ms), std::future_status::timeout) << "only the abort can end this read";
  options.abort->store(true);
  ASSERT_EQ(reading.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(reading.get().ok());
  // One request for each of the two opens.
  EXPECT_EQ(server.requests().size(), 2u);  // no retry after an abort
}

// Each response gives 100 bytes and then goes silent, so the retried one stalls as well, but only
// after it has delivered the bytes the second read needs.
TEST(HttpSourceTest, StalledReadTimesOutAndResumesAtItsPosition) {
  const std::string body = pattern(10000);
  TestHttpServer server([&](const HttpRequest& req, size_t) {
    HttpResponse r = TestHttpServer::ranged(req, body);
    r.cut_after = 100;
    r.stall_after_cut = true;
    return r;
  });
  HttpOptions options;
  options.read_timeout = 300ms;
  auto src = HttpSource::open(server.url("/slow"), options);
  ASSERT_TRUE(src.ok()) << src.error();
  EXPECT_EQ(read_n(**src, 100), body.substr(0, 100));
  uint8_t b[100];
  auto r = (*src)->read(b, sizeof b);  // stalls: retried once at 100, which gives 100 more bytes
  ASSERT_TRUE(r.ok()) << r.error();
  // The read may return fewer than 100 bytes, so only the *r bytes received are compared, starting
  // at 100.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), *r), body.substr(100, *r));
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].header("range"), "bytes=100-");
}

// A server that sends a byte now and then keeps every single read alive, but neither a reader nor
// the probe may be held by it for ever: the low-speed limit ends the reading of the source, the
// open deadline ends the probe, however the framework goes on asking.
TEST(HttpTrack, ATricklingServerCannotHoldAReadOrTheOpen) {
  const auto bytes = read_bytes(sine_mp3());
  const std::string mp3(bytes.begin(), bytes.end());
  TestHttpServer server([&](const HttpRequest& req, size_t) {
    HttpResponse r = TestHttpServer::ranged(req, mp3);  // the one retry trickles as well
    r.headers.push_back({"Content-Type", "audio/mpeg"});
    r.trickle = 20ms;  // 50 bytes a second
    return r;
  });

  HttpOptions slow;
  // A byte every 20 ms is far more frequent than this timeout, so a limit on silence alone would
  // not end the reading. It has to be the rate that is judged.
  slow.read_timeout = 1s;
  auto src = HttpSource::open(server.url("/radio.mp3"), slow);
  ASSERT_TRUE(src.ok()) << src.error();
  ASSERT_TRUE((*src)->opened().ok());
  // The return type is spelled out because the lambda returns both a Result and a plain size_t.
  auto reading = std::async(std::launch::async, [&]() -> Result<size_t> {
    uint8_t b[4096];
    // 4096 bytes at 50 a second take about 82 s, longer than the 60 s waited for below, so a
    // reader that is merely patient fails the test. The bytes themselves do not matter, so each
    // read overwrites the start of the buffer.
    for (size_t got = 0; got < 4096;) {
      auto n = (*src)->read(b, sizeof b - got);
      if (!n) return n;
      got += *n;
    }
    return size_t{4096};
  });
  ASSERT_EQ(reading.wait_for(60s), std::future_status::ready) << "the reader is held by the trickle";
  auto read = reading.get();
  ASSERT_FALSE(read.ok()) << "80 seconds of trickle cannot have been waited for";
  EXPECT_EQ(read.error(), "połączenie nie powiodło się: przekroczony czas odczytu");
  EXPECT_EQ(server.requests().size(), 1u) << "a server that trickles is not asked again";
  uint8_t more[10];
  EXPECT_FALSE((*src)->read(more, sizeof more).ok()) << "nor by a later read";
  EXPECT_EQ(server.requests().size(), 1u);

  OpenOptions options;
  // Put out of reach so that only the 1 s open deadline can end the probe. The message compared
  // below names that deadline and not the read timeout.
  options.http.read_timeout = 600s;
  options.http.open_timeout = 1s;
  auto opening = std::async(std::launch::async, [&] { return open_track(server.url("/radio.mp3"), options); });
  ASSERT_EQ(opening.wait_for(60s), std::future_status::ready) << "the probe is held by the trickle";
  auto opened = opening.get();
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(),
            "nieznany format " + server.url("/radio.mp3") + ": połączenie nie powiodło się: przekroczony czas otwierania");
}

TEST(HttpTrack, ProbesAServedFileAndClosesWithoutWaiting) {
  const auto bytes = read_bytes(sine_wav());
  const std::string wav(bytes.begin(), bytes.end());
  const auto long_bytes = read_bytes(fixture("long.wav", "sox -n -r 44100 -c 2 -b 16 {out} synth 10 sine 440"));
  const std::string long_wav(long_bytes.begin(), long_bytes.end());
  TestHttpServer server([&](const HttpRequest& req, size_t) {
    HttpResponse r = TestHttpServer::ranged(req, req.path == "/stall.wav" ? long_wav : wav);
    r.headers.push_back({"Content-Type", "audio/x-wav"});
    if (req.path == "/stall.wav") {
      // Ten seconds of 16-bit stereo are about 1,764,000 bytes. The last 264,000 or so do not
      // arrive, so the decoding loop cannot finish by reaching the end of the file.
      r.cut_after = 1'500'000;  // well past what opening reads
      r.stall_after_cut = true;
    }
    return r;
  });
  // The address has no extension, so the format has to be found from the content type or the
  // bytes.
  auto info = probe_track(server.url("/song"));
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->codec, "pcm_s16le");
  EXPECT_EQ(info->total_frames, 44100u);

  // The decoder thread is stuck in a read when the track is closed: abort() releases it.
  OpenOptions options;
  options.http.read_timeout = 60s;
  auto track = open_track(server.url("/stall.wav"), options);
  ASSERT_TRUE(track.ok()) << track.error();
  std::atomic<size_t> packets{0};
  auto decoding = std::async(std::launch::async, [&] {
    while ((*track)->read_packet() == OpenedTrack::Read::Packet) ++packets;
  });
  // Makes sure the decoding thread is really reading before the track is aborted.
  ASSERT_TRUE(eventually([&] { return packets > 0; })) << "the track never delivered a packet";
  (*track)->abort();
  ASSERT_EQ(decoding.wait_for(20s), std::future_status::ready);
}

}  // namespace
}  // namespace nuvra::audio

namespace nuvra::audio {
namespace {

using namespace testing;

std::string file_text(const std::string& path) {
  const auto b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

// Decodes packet by packet until enough samples are there; packets that do not decode are skipped.
// The count is of single values, not frames, so 44100 * 2 is one second of stereo. The last block
// may overshoot and is trimmed, while a stream that ends early gives a shorter vector rather than
// one padded with zeros.
std::vector<float> decode_from(OpenedTrack& t, size_t samples) {
  std::vector<float> got;
  while (got.size() < samples && t.read_packet() == OpenedTrack::Read::Packet)
    if (t.decode_packet() == DecodeStatus::Ok) got.insert(got.end(), t.block().begin(), t.block().end());
  got.resize(std::min(got.size(), samples));
  return got;
}

TEST(HttpTrack, SeeksThroughRangedRequests) {
  const std::string long_path = fixture("long.wav", "sox -n -r 44100 -c 2 -b 16 {out} synth 10 sine 440");
  const std::string wav = file_text(long_path);
  TestHttpServer server([&](const HttpRequest& req, size_t) {
    if (req.path == "/plain.wav") {
      HttpResponse r;  // no ranges: the stream plays but cannot be sought
      r.body = wav;
      return r;
    }
    return TestHttpServer::ranged(req, wav);
  });
  // The same file opened from disk gives the reference. Seeking it to the same frame and comparing
  // the samples exactly shows that the ranged requests land on the right bytes.
  auto local = open_track(long_path);
  ASSERT_TRUE(local.ok());
  ASSERT_TRUE((*local)->seek(400000).ok());
  const auto expected = decode_from(**local, 4000);

  auto remote = open_track(server.url("/ranged.wav"));
  ASSERT_TRUE(remote.ok()) << remote.error();
  ASSERT_TRUE((*remote)->seek(400000).ok());
  EXPECT_EQ(decode_from(**remote, 4000), expected);
  const auto ranged = server.requests();
  ASSERT_GE(ranged.size(), 2u);
  // Frame 400,000 at 4 bytes a frame lies about 1,600,000 bytes into the file. A last request
  // starting beyond 1,500,000 shows that the seek jumped there instead of reading from the front.
  EXPECT_GT(std::stoull(ranged.back().header("range").value().substr(6)), 1'500'000u);
  const size_t before_plain = ranged.size();

  // A server without ranges, and a live stream: the seek fails at once, backwards or forwards,
  // and the reader goes on exactly where it stood (nothing read through, nothing dropped).
  size_t requests = before_plain;
  for (const char* path : {"/plain.wav", "/plain.wav#live"}) {
    SCOPED_TRACE(path);
    auto plain = open_track(server.url(path));
    ASSERT_TRUE(plain.ok()) << plain.error();
    // A total of 0 frames stands for an unknown length, as a live stream has none.
    EXPECT_EQ((*plain)->info().total_frames, std::string(path).ends_with("#live") ? 0u : 441000u);
    EXPECT_FALSE((*plain)->seekable());
    // Plays about a second first, so that target 100 lies behind the reader and 400,000 ahead of
    // it.
    decode_from(**plain, 44100 * 2);
    const uint64_t at = (*plain)->packet_position();
    for (uint64_t target : {100ull, 400000ull}) {
      auto r = (*plain)->seek(target);
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), "strumienia nie da się przewijać");
    }
    ASSERT_EQ((*plain)->read_packet(), OpenedTrack::Read::Packet);
    EXPECT_GT((*plain)->packet_position(), at);
    EXPECT_LT((*plain)->packet_position(), at + 44100) << "the next packet follows the last one";
    // Each pass may add exactly one request, the one that opened the track; the refused seeks must
    // add none.
    EXPECT_EQ(server.requests().size(), ++requests) << "nothing re-requested";
  }
}

TEST(HttpTrack, LiveStreamHasNoLength) {
  const std::string mp3 = file_text(sine_mp3());
  TestHttpServer server([&](const HttpRequest&, size_t) {
    HttpResponse r;
    r.body = mp3;
    r.headers.push_back({"Content-Type", "audio/mpeg"});
    return r;
  });
  auto info = probe_track(server.url("/radio#live"));
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->codec, "mp3");
  EXPECT_EQ(info->total_frames, 0u);
  // NaN compares unequal even to itself, so it has to be tested with isnan.
  EXPECT_TRUE(std::isnan(info->duration_seconds)) << info->duration_seconds;
  EXPECT_FALSE(server.requests()[0].header("range").has_value());
}

}  // namespace
}  // namespace nuvra::audio

namespace nuvra::audio {
namespace {

using namespace testing;
using namespace std::chrono_literals;

TEST(HttpTrack, LiveStationsStartWithoutWaitingForMoreOfTheStream) {
  // A station sends a little and then only in real time: opening must not wait for seconds of it.
  const std::string long_wav = fixture("station.wav", "sox -n -r 48000 -c 2 -b 16 {out} synth 6 sine 440");
  struct Case {
    std::string path;
    const char* type;
    const char* codec;
  } cases[] = {
      {fixture("station.opus", "opusenc --quiet --max-delay 60 '" + long_wav + "' {out}"), "audio/ogg", "opus"},
      {fixture("station.mp3", "ffmpeg -v error -y -i '" + long_wav + "' -c:a libmp3lame -b:a 128k {out}"), "audio/mpeg", "mp3"},
      {fixture("station.aac", "ffmpeg -v error -y -i '" + long_wav + "' -c:a aac -b:a 128k -f adts {out}"), "audio/aacp", "aac"},
  };
  for (const auto& c : cases) {
    const auto bytes = read_bytes(c.path);
    const std::string body(bytes.begin(), bytes.end());
    TestHttpServer server([&](const HttpRequest&, size_t) {
      HttpResponse r;
      r.body = body;
      r.headers.push_back({"Content-Type", c.type});
      r.cut_after = 16000;  // about a second of a 128 kb/s stream, then nothing
      r.stall_after_cut = true;
      return r;
    });
    OpenOptions options;
    options.http.read_timeout = 60s;
    options.http.abort = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> opened{false};
    // Keeps a failing run from hanging: after about 10 s (200 steps of 50 ms) it sets the abort
    // flag, well before the 60 s read timeout. It holds its own copy of the shared pointer to the
    // flag.
    auto guard = std::async(std::launch::async, [&, flag = options.http.abort] {
      for (int i = 0; i < 200 && !opened; ++i) std::this_thread::sleep_for(50ms);
      if (!opened) flag->store(true);  // opening waited for data that never comes
    });
    auto track = open_track(server.url("/station#live"), options);
    opened = true;
    // The guard must have finished before the flag is checked, or it could still be about to set
    // it. Since opened is already true, this costs no more than about one 50 ms step.
    guard.wait();
    ASSERT_TRUE(track.ok()) << c.codec << ": " << track.error();
    EXPECT_FALSE(options.http.abort->load()) << c.codec;
    EXPECT_EQ((*track)->info().codec, c.codec);
    // The packet must come from the 16,000 bytes already sent, so this also shows that opening did
    // not use up or lose the start of the stream.
    ASSERT_EQ((*track)->read_packet(), OpenedTrack::Read::Packet) << c.codec;
    EXPECT_EQ((*track)->decode_packet(), DecodeStatus::Ok) << c.codec;
    (*track)->abort();
  }
}

}  // namespace
}  // namespace nuvra::audio
