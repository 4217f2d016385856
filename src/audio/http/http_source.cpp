/*
 * Presents an HTTP response as a byte source with a position. open() sends the first request and
 * works out length, range support and format hint from its headers; seek() only moves position_,
 * and the next read skips forward or asks again from there. Connection drives libcurl: pump() runs
 * the transfer on the caller's thread, where the callbacks fill fields_ and body_. position_ is
 * where the reader stands and connection_position_ where the response stands. opened() has to
 * follow a finished opening, or the open deadline goes on limiting reads.
 */
#include "audio/http/http_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>

#include "audio/http/curl_api.h"

namespace nuvra::audio {

namespace {

constexpr size_t BODY_BUFFER = 32 * 1024;       // what one read takes from the response at most
// The test is made before a chunk is added, so the held bytes can pass 131072 by up to one chunk.
constexpr size_t HOLD_LIMIT = 4 * BODY_BUFFER;  // received but unread bytes before the transfer pauses
constexpr uint64_t SKIP_AHEAD = 256 * 1024;     // forward jumps read through instead of re-requesting
constexpr auto POLL = std::chrono::milliseconds(50);  // how soon an abort is seen

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The whole text must be a number: "+12" gives 12, while "12x", "-1", "*" and a value beyond 64
// bits give none.
std::optional<uint64_t> parse_u64(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// A known content type wins over the address: "audio/mpeg; charset=x" gives "mp3". With an unknown
// or absent one the ending decides, so "song.MP3?x=1" also gives "mp3".
std::optional<std::string> http_hint(std::optional<std::string_view> content_type, std::string_view url) {
  if (content_type) {
    std::string_view t = *content_type;
    t = trim(t.substr(0, t.find(';')));
    static const std::map<std::string, std::string, std::less<>> TYPES = {
        {"audio/mpeg", "mp3"}, {"audio/mp3", "mp3"},       {"audio/aac", "aac"},
        {"audio/aacp", "aac"}, {"audio/x-aac", "aac"},     {"audio/ogg", "ogg"},
        {"audio/vorbis", "ogg"}, {"application/ogg", "ogg"}, {"audio/opus", "opus"},
        {"audio/flac", "flac"}, {"audio/x-flac", "flac"},  {"audio/mp4", "m4a"},
        {"audio/m4a", "m4a"},  {"audio/x-m4a", "m4a"},     {"audio/wav", "wav"},
        {"audio/wave", "wav"}, {"audio/x-wav", "wav"},
    };
    if (auto it = TYPES.find(lower(t)); it != TYPES.end()) return it->second;
  }
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view ext = path.substr(dot + 1);
  // A slash after the last dot means that the dot belongs to an earlier part of the address, not
  // to a file ending.
  if (ext.size() > 4 || ext.find('/') != std::string_view::npos) return std::nullopt;
  return lower(ext);
}

std::optional<uint64_t> http_length(long status, std::optional<std::string_view> content_range,
                                    std::optional<std::string_view> content_length) {
  // In a partial response content-length counts only the part sent, so the total comes from behind
  // the slash: "bytes 500-999/1000" gives 1000, not 500. A total of "*" gives none.
  if (status == 206) {
    if (!content_range) return std::nullopt;
    const size_t slash = content_range->find_last_of('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return parse_u64(trim(content_range->substr(slash + 1)));
  }
  if (!content_length) return std::nullopt;
  return parse_u64(*content_length);
}

// One GET and its response body, pumped through a multi handle so that waiting never blocks for
// longer than a poll interval and the abort flag is always seen.
class HttpSource::Connection {
 public:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;

  // `deadline` (the source's open deadline, read at every step) outlives the connection.
  Connection(const std::string& url, std::optional<uint64_t> range_from, const HttpOptions& options,
             const Deadline& deadline)
      : options_(options), deadline_(&deadline) {
    easy_ = curl().easy_init();
    multi_ = curl().multi_init();
    // The failure is stored as a finished transfer, so wait_headers() reports it like any other
    // transfer error.
    if (!easy_ || !multi_) {
      done_ = true;
      result_ = CURLE_OUT_OF_MEMORY;
      return;
    }
    curl().easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl().easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(easy_, CURLOPT_MAXREDIRS, options.max_redirects);
    curl().easy_setopt(easy_, CURLOPT_USERAGENT, "Nuvra/1.0");
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process and
    // its other threads.
    curl().easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    curl().easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl takes whole seconds, so the timeout is rounded up: 1500 ms becomes 2. At least 1 is
    // passed because 0 would switch the check off.
    curl().easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME,
                       std::max(1L, static_cast<long>((options.read_timeout.count() + 999) / 1000)));
    curl().easy_setopt(easy_, CURLOPT_BUFFERSIZE, static_cast<long>(BODY_BUFFER));
    curl().easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
    curl().easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Connection::on_body);
    curl().easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl().easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Connection::on_header);
    curl().easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    if (range_from) {
      const std::string range = "Range: bytes=" + std::to_string(*range_from) + "-";
      // libcurl does not copy this list, so it has to live as long as the easy handle and is freed
      // last in the destructor.
      headers_ = curl().slist_append(headers_, range.c_str());
      curl().easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    }
    // This only queues the request; nothing is sent until pump() runs.
    curl().multi_add_handle(multi_, easy_);
  }

  // An empty body: what a 416 at a re-request stands for.
  static std::unique_ptr<Connection> empty(const HttpOptions& options, const Deadline& deadline) {
    // The handles stay null, which the destructor allows for, and read() returns 0 at once because
    // the transfer counts as done without an error.
    auto c = std::unique_ptr<Connection>(new Connection(options, deadline));
    c->done_ = true;
    return c;
  }

  ~Connection() {
    // The easy handle leaves the multi handle before either is destroyed, the order libcurl asks
    // for.
    if (multi_ && easy_) curl().multi_remove_handle(multi_, easy_);
    if (easy_) curl().easy_cleanup(easy_);
    if (multi_) curl().multi_cleanup(multi_);
    curl().slist_free_all(headers_);
  }

  // Runs the transfer until the final response's headers are in (or it ended).
  Result<void> wait_headers() {
    while (!headers_done_ && !done_) {
      if (auto r = pump(); !r) return r;
    }
    // An error after complete headers is not reported here; read() gives it once the bytes already
    // received are used up.
    if (!headers_done_ && result_ != CURLE_OK) return fail(transfer_error());
    if (!headers_done_) return fail("brak odpowiedzi serwera");
    return {};
  }

  long status() const { return status_; }
  // The last read failed on the low-speed limit while bytes still came in: the server is alive
  // but too slow to play from, and asking it again would only start the wait over.
  bool trickling() const { return trickling_; }
  std::optional<std::string_view> header(const std::string& lower_name) const {
    auto it = fields_.find(lower_name);
    if (it == fields_.end()) return std::nullopt;
    return std::string_view(it->second);
  }

  // Up to `size` body bytes; 0 at the end of the body.
  Result<size_t> read(uint8_t* buffer, size_t size) {
    while (held() == 0 && !done_) {
      if (paused_) {
        // Cleared before the call because libcurl may deliver the withheld bytes from inside
        // easy_pause, and on_body may then pause again. The loop then checks for bytes before it
        // waits.
        paused_ = false;
        curl().easy_pause(easy_, CURLPAUSE_CONT);
        continue;
      }
      const size_t before = body_.size();
      const auto started = std::chrono::steady_clock::now();
      if (auto r = pump(); !r) return r.take_error();
      // The low-speed limit counts only the time a reader waits: a paused player that reads
      // nothing for minutes does not make the response look slow.
      waited_ += std::chrono::steady_clock::now() - started;
      waited_bytes_ += body_.size() - before;
      // The check falls due once the waits add up to read_timeout. With 10 s, at least ten times
      // kLowSpeedBytesPerSecond must have come in during them; then a new count begins. With no
      // bytes at all trickling_ stays false, which leaves HttpSource::read free to try a new
      // connection.
      if (waited_ >= options_.read_timeout) {
        const auto seconds = std::chrono::duration<double>(options_.read_timeout).count();
        if (static_cast<double>(waited_bytes_) < seconds * kLowSpeedBytesPerSecond) {
          trickling_ = waited_bytes_ > 0;
          return fail("połączenie nie powiodło się: przekroczony czas odczytu");
        }
        waited_ = {};
        waited_bytes_ = 0;
      }
    }
    // Held bytes are handed out before this point, so an error never hides data that arrived ahead
    // of it.
    if (held() == 0) {
      if (result_ != CURLE_OK) return fail(transfer_error());
      return size_t{0};
    }
    // One call gives at most 32768 bytes, so a caller wanting more has to read again.
    const size_t n = std::min({size, held(), BODY_BUFFER});
    std::memcpy(buffer, body_.data() + consumed_, n);
    consumed_ += n;
    if (consumed_ == body_.size()) {
      body_.clear();
      consumed_ = 0;
    }
    return n;
  }

 private:
  Connection(const HttpOptions& options, const Deadline& deadline) : options_(options), deadline_(&deadline) {}

  size_t held() const { return body_.size() - consumed_; }

  // One step of the transfer. Abort is tested on both sides of the wait, so it is noticed even
  // when the wait itself ended without news.
  Result<void> pump() {
    if (aborted()) return fail("połączenie nie powiodło się: przerwane");
    // The deadline is read through the pointer, so when opened() resets the source's value the
    // running connection is freed from it too.
    if (*deadline_ && std::chrono::steady_clock::now() >= **deadline_)
      return fail("połączenie nie powiodło się: przekroczony czas otwierania");
    int running = 0;
    curl().multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl().multi_info_read(multi_, &left)) {
      if (msg->msg == CURLMSG_DONE) {
        done_ = true;
        result_ = msg->data.result;
      }
    }
    // Waits only when there is nothing to hand out; once bytes are held or the transfer has ended,
    // the caller gets control back without delay.
    if (!done_ && !paused_ && held() == 0)
      curl().multi_poll(multi_, nullptr, 0, static_cast<int>(POLL.count()), nullptr);
    if (aborted()) return fail("połączenie nie powiodło się: przerwane");
    return {};
  }

  bool aborted() const { return options_.abort && options_.abort->load(); }

  std::string transfer_error() const {
    // The error buffer holds the more detailed text when libcurl filled it; otherwise the general
    // text for the code is used.
    std::string text = error_buffer_[0] ? error_buffer_ : curl().easy_strerror(result_);
    return "połączenie nie powiodło się: " + text;
  }

  // Runs inside multi_perform or easy_pause. libcurl passes an item size of 1, so n is the byte
  // count, and returning any other count than n, apart from the pause value, would end the
  // transfer with an error.
  static size_t on_body(char* data, size_t, size_t n, void* self_ptr) {
    auto* self = static_cast<Connection*>(self_ptr);
    if (self->held() >= HOLD_LIMIT) {
      self->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;  // the same bytes are offered again after the unpause
    }
    self->headers_done_ = true;
    if (self->consumed_ > 0 && self->consumed_ == self->body_.size()) {
      self->body_.clear();
      self->consumed_ = 0;
    }
    self->body_.append(data, n);
    return n;
  }

  static size_t on_header(char* data, size_t, size_t n, void* self_ptr) {
    auto* self = static_cast<Connection*>(self_ptr);
    std::string_view line(data, n);
    // A status line opens a new response, so the fields of the one before are dropped; a
    // redirect's content-length must not pass for that of the audio.
    if (line.starts_with("HTTP/")) {
      self->fields_.clear();
      const size_t sp = line.find(' ');
      long status = 0;
      if (sp != std::string_view::npos) {
        // Only the three characters after the first space are parsed: "HTTP/1.1 206 Partial
        // Content" gives 206. Text that is no number leaves 0.
        std::string_view code = line.substr(sp + 1, 3);
        std::from_chars(code.data(), code.data() + code.size(), status);
      }
      self->status_ = status;
      return n;
    }
    if (trim(line).empty()) {
      // The end of one header block: the final one unless it is informational or a redirect.
      const bool redirect = self->status_ / 100 == 3 && self->fields_.count("location");
      if (self->status_ / 100 != 1 && !redirect) self->headers_done_ = true;
      return n;
    }
    // Names are stored in lower case, as header() expects them, and a repeated name keeps its last
    // value.
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos)
      self->fields_[lower(trim(line.substr(0, colon)))] = std::string(trim(line.substr(colon + 1)));
    return n;
  }

  HttpOptions options_;
  // Points into the HttpSource, so a connection must not outlive its source.
  const Deadline* deadline_;
  std::chrono::steady_clock::duration waited_{};  // readers' wait since the last low-speed check
  uint64_t waited_bytes_ = 0;                      // bytes that came in during that wait
  bool trickling_ = false;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  std::map<std::string, std::string> fields_;
  std::string body_;
  size_t consumed_ = 0;
  long status_ = 0;
  bool headers_done_ = false;
  bool done_ = false;
  bool paused_ = false;
  CURLcode result_ = CURLE_OK;
};

// Defined here because Connection is a complete type only in this file, which destroying
// connection_ needs.
HttpSource::~HttpSource() = default;

Result<std::unique_ptr<HttpSource>> HttpSource::open(std::string_view address, HttpOptions options) {
  if (auto loaded = load_curl(); !loaded) return loaded.take_error();
  auto src = std::unique_ptr<HttpSource>(new HttpSource());
  std::string_view url = address;
  // The suffix is a local mark and is cut off before the request. A live source sends no range and
  // keeps no length, so it cannot be sought; error texts still show the address as given.
  while (url.ends_with("#live")) {
    url.remove_suffix(5);
    src->live_ = true;
  }
  src->url_ = std::string(url);
  src->options_ = std::move(options);
  src->deadline_ = std::chrono::steady_clock::now() + src->options_.open_timeout;

  const std::string prefix = "nie mogę połączyć się z " + std::string(address) + ": ";
  // Asking for a range from byte 0 fetches the whole body and also shows whether the server
  // honours ranges, as it then answers 206.
  auto conn = std::make_unique<Connection>(src->url_, src->live_ ? std::nullopt : std::optional<uint64_t>(0),
                                           src->options_, src->deadline_);
  if (auto r = conn->wait_headers(); !r) return fail(prefix + r.error());
  const long status = conn->status();
  if (status >= 400) return fail(prefix + "połączenie nie powiodło się: HTTP " + std::to_string(status));

  const auto accept = conn->header("accept-ranges");
  src->ranges_ = status == 206 || (accept && lower(*accept) == "bytes");
  if (!src->live_) src->length_ = http_length(status, conn->header("content-range"), conn->header("content-length"));
  src->hint_ = http_hint(conn->header("content-type"), src->url_);
  src->connection_ = std::move(conn);
  return src;
}

// Ends the opening phase. The deadline is lifted even when it has passed, but the call then fails,
// so an opening that finished late still counts as failed.
Result<void> HttpSource::opened() {
  const bool expired = deadline_ && std::chrono::steady_clock::now() >= *deadline_;
  deadline_.reset();
  if (expired) return fail("połączenie nie powiodło się: przekroczony czas otwierania");
  return {};
}

bool HttpSource::is_seekable() const { return length_.has_value() && ranges_ && !live_; }

Result<void> HttpSource::reconnect() {
  // The old connection goes first. If the new request fails, connection_ stays empty and the next
  // read asks again.
  connection_.reset();
  auto conn = std::make_unique<Connection>(url_, live_ ? std::nullopt : std::optional<uint64_t>(position_), options_,
                                           deadline_);
  if (auto r = conn->wait_headers(); !r) return r;
  const long status = conn->status();
  // The position lies at or behind the end of the resource, which a reader should see as the end
  // of data, not as an error.
  if (status == 416) {
    conn = Connection::empty(options_, deadline_);
  } else if (status >= 400) {
    return fail("połączenie nie powiodło się: HTTP " + std::to_string(status));
  } else if (status != 206 && position_ != 0) {
    return fail("serwer nie wznawia pobierania");
  }
  connection_ = std::move(conn);
  connection_position_ = position_;
  return {};
}

Result<size_t> HttpSource::inner_read(uint8_t* buffer, size_t size) {
  if (connection_ && connection_position_ != position_) {
    // With the connection at 100000, a reader at 300000 is 200000 bytes ahead and reads through
    // the gap, while one at 400000 is beyond 262144 and gets a new request. Going back always
    // needs a new request.
    const bool near_ahead = position_ > connection_position_ && position_ - connection_position_ <= SKIP_AHEAD;
    if (!near_ahead) {
      connection_.reset();
    } else {
      uint8_t scratch[BODY_BUFFER];
      while (connection_position_ < position_) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof scratch, position_ - connection_position_));
        auto n = connection_->read(scratch, want);
        if (!n) return n;
        // The body ended before the wanted position, so the request below asks for that position
        // directly.
        if (*n == 0) {
          connection_.reset();
          break;
        }
        // Counted chunk by chunk, so after an error midway it still tells where the response
        // stands.
        connection_position_ += *n;
      }
    }
  }
  if (!connection_) {
    if (auto r = reconnect(); !r) return r.take_error();
  }
  return connection_->read(buffer, size);
}

// A failed read is tried once more on a new connection. position_ moves only after success, so the
// second request starts at the first byte not yet delivered, with nothing lost or repeated.
Result<size_t> HttpSource::read(uint8_t* buffer, size_t size) {
  if (too_slow_) return fail(*too_slow_);
  // Also answers reads after a seek past the end, without a request.
  if (length_ && position_ >= *length_) return size_t{0};
  auto n = inner_read(buffer, size);
  if (!n) {
    if (connection_ && connection_->trickling()) {
      // Every later read would wait out the same trickle: the source is done.
      too_slow_ = n.error();
      connection_.reset();
      return n;
    }
    const bool expired = deadline_ && std::chrono::steady_clock::now() >= *deadline_;
    // A live stream cannot be resumed at a position, and after an abort or an expired deadline a
    // new attempt would fail at its first step.
    if (live_ || expired || (options_.abort && options_.abort->load())) return n;
    connection_.reset();
    n = inner_read(buffer, size);
    if (!n) return n;
  }
  // inner_read has brought both positions together by now, so they advance by the same amount.
  position_ += *n;
  connection_position_ += *n;
  return n;
}

// Sends nothing; the next read acts on the new position. With a length of 1000, -100 from the end
// gives 900, and 50 from the end gives 1050, where reads return 0.
Result<uint64_t> HttpSource::seek(int64_t offset, SeekFrom whence) {
  if (live_ || !ranges_ || !length_) return fail("strumienia nie da się przewijać");
  // A 64-bit unsigned base plus a signed offset fits in 128 bits, so the sum can be tested for a
  // negative or too large result before it is narrowed.
  const __int128 base = whence == SeekFrom::Start ? 0 : whence == SeekFrom::End ? static_cast<__int128>(*length_)
                                                                                 : static_cast<__int128>(position_);
  const __int128 target = base + offset;
  if (target < 0) return fail("przewinięcie przed początek");
  position_ = target > static_cast<__int128>(UINT64_MAX) ? UINT64_MAX : static_cast<uint64_t>(target);
  return position_;
}

}  // namespace nuvra::audio
