/*
 * Looks lyrics up at LRCLIB behind a disk cache and a gate shared by the lookups. A cache hit
 * returns without touching the gate; otherwise the lookup takes the gate, waits out the spacing,
 * sends one request and frees the gate before reading the reply. Received text is stored under the
 * cache key and then parsed, timed before plain. Past the gate, a fallback sheet from the caller
 * replaces any status or error.
 */
#include "lyrics/lrclib.h"

#include <sys/stat.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/atomic_file.h"
#include "common/strict_json.h"
#include "common/utf8.h"
#include "lyrics/cache_key.h"
#include "lyrics/lyrics.h"
#include "lyrics/timed_text.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "sources/catalogue_client.h"
#include "sources/web_address.h"
#include "tags/files/text.h"

namespace nuvra::lyrics {

namespace {

constexpr const char* kLog = "nuvra_lib::lyrics";
// The least time between the starts of two requests.
constexpr auto kSpacing = std::chrono::milliseconds(350);

// Cache files are small texts; one larger than the reply limit was not written by us.
std::optional<std::string> read_cache_file(const std::string& path, std::size_t limit) {
  struct stat st {};
  // The type and size are checked before opening, so a directory or an oversized file counts as a
  // cache miss.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > limit)
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  // Damaged text is a miss too, so the lookup goes on to the service and can overwrite it.
  if (!valid_utf8(s)) return std::nullopt;
  return s;
}

struct LrclibReply {
  bool instrumental = false;
  std::optional<std::string> plain;
  std::optional<std::string> synced;
};

// Strict about types: "instrumental" must be there as a boolean, while each text may be missing or
// null but is otherwise required to be a string.
Result<LrclibReply> read_reply(const std::string& body) {
  auto json = parse_strict_json(body, JsonFrom::Outside);
  if (!json) return json.take_error();
  if (!json->is_object()) return fail("odpowiedź nie jest obiektem");
  LrclibReply r;
  auto inst = json->find("instrumental");
  if (inst == json->end()) return fail("brak pola instrumental");
  if (!inst->is_boolean()) return fail("pole instrumental nie jest wartością logiczną");
  r.instrumental = inst->get<bool>();
  for (auto [key, slot] : {std::pair{"plainLyrics", &r.plain}, std::pair{"syncedLyrics", &r.synced}}) {
    auto it = json->find(key);
    if (it == json->end() || it->is_null()) continue;
    if (!it->is_string()) return fail(std::string("pole ") + key + " nie jest tekstem");
    *slot = it->get<std::string>();
  }
  return r;
}

// Holds the gate for one request; a lookup that dies with it held breaks the gate for good, since
// the service's spacing can no longer be vouched for.
class GateHold {
 public:
  // The mutex is taken here, so building the object waits until the lookup that holds the gate is
  // done.
  explicit GateHold(Lyrics& l) : l_(l), lock_(l.mutex), exceptions_(std::uncaught_exceptions()) {}
  ~GateHold() {
    // Compares with the count taken at construction, so an exception already in flight then does
    // not count, only one that unwinds through this object. The body runs before lock_ is
    // destroyed, so a gate still held is marked before the next lookup gets in.
    if (std::uncaught_exceptions() > exceptions_) l_.broken = true;
  }
  // Frees the gate early; the unique_lock then knows it owns nothing and does not unlock again.
  void release() { lock_.unlock(); }

 private:
  Lyrics& l_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

}  // namespace

LrclibSettings lrclib_settings() {
  LrclibSettings s;
  s.host = "https://lrclib.net";
  s.user_agent = std::string("Nuvra/") + NUVRA_VERSION + " (https://nuvra.app; kontakt@nuvra.app)";
  // Copies the whole agent, so the lines below must follow it or their values would be
  // overwritten.
  s.agent = sources::catalogue_settings().agent;  // its CA override, too, in a test build
  s.agent.user_agent = s.user_agent;
  s.agent.connect_timeout = std::chrono::seconds(10);
  s.agent.read_timeout = std::chrono::seconds(12);
  s.agent.deadline = std::chrono::seconds(12);
#ifdef NUVRA_TEST_HOOKS
  if (const char* host = std::getenv("NUVRA_TEST_LRCLIB_HOST"); host && *host) s.host = host;
#endif
  return s;
}

std::optional<std::string> lyrics_dir() {
  auto local = paths::local_dir();
  if (!local) return std::nullopt;
  const std::string dir = *local + "/lyrics";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The directory is made on demand. None means the lookup works without a cache, not that it
  // fails.
  if (ec || !std::filesystem::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

// Best effort: a failed write is only logged, and the lyrics already received are still shown.
void write_lyrics_cache(const std::string& key, const std::string& ext, const std::string& text) {
  auto dir = lyrics_dir();
  if (!dir) return;
  const std::string path = *dir + "/" + key + "." + ext;
  // Through a temporary file: a reader never sees half a file, and a broken one is simply
  // replaced by the next answer.
  if (auto r = write_atomic(path, text); !r) log::warn(kLog, "nie mogę zapisać cache tekstu " + path + ": " + r.error());
}

Result<LyricsSheet> lookup_lrclib(App& app, const std::string& track_key, const std::string& artist,
                                  const std::string& title, const std::string& album, double duration,
                                  std::optional<LyricsSheet> fallback, const LrclibSettings& settings) {
  const std::string key = lyrics_cache_key(artist, title, album, duration);
  if (auto dir = lyrics_dir()) {
    // "lrc" holds the timed text and "txt" the plain one, so timed lyrics win when both are
    // stored. A file that parses to nothing lets the loop go on and, at last, the request be made.
    for (const char* ext : {"lrc", "txt"}) {
      auto text = read_cache_file(*dir + "/" + key + "." + ext, settings.reply_limit);
      if (!text) continue;
      if (auto sheet = parse_lrc(*text, "lrclib", track_key, artist, title)) return *sheet;
    }
  }
  // Used for each outcome after the gate that brings no lyrics: untimed local text is worth more
  // to the user than a status or an error.
  auto or_fallback = [&](Result<LyricsSheet> otherwise) -> Result<LyricsSheet> {
    if (fallback) return *fallback;
    return otherwise;
  };
  auto status_sheet = [&](const char* word) { return lyrics_status(word, track_key, artist, title); };

  Lyrics* gate = app.try_state<Lyrics>();
  if (!gate) return fail("kolejka LRCLIB jest niedostępna");
  GateHold hold(*gate);
  // Read only with the lock held, since the lookup before this one may have broken the gate while
  // this one waited.
  if (gate->broken) return fail("kolejka LRCLIB jest niedostępna");
  if (gate->last_start) {
    const auto passed = gate->now() - *gate->last_start;
    // With 100 ms passed it sleeps 250 ms. The gate stays held meanwhile, so waiting lookups line
    // up behind this one and each measures from the latest start.
    if (passed < kSpacing) gate->sleep(kSpacing - passed);
  }
  // Taken after the sleep, so the next lookup counts from the real start. It stands even when the
  // request then fails.
  gate->last_start = gate->now();

  auto address = sources::build_url(settings.host + "/api/get", {{"track_name", title},
                                                                  {"artist_name", artist},
                                                                  {"album_name", album},
                                                                  {"duration", duration_text(duration)}});
  if (!address) {
    hold.release();
    return or_fallback(fail("nie mogę pobrać tekstu z LRCLIB: " + address.error()));
  }
  auto response = sources::catalogue_get_any_status(*address, settings.agent, settings.reply_limit);
  // Held through the request, so requests never overlap; reading the reply and writing the cache
  // need no gate and would only delay the next lookup.
  hold.release();
  if (!response) {
    std::string cause = response.error();
    const std::string prefix = "brak połączenia z serwerem: ";
    // The message below has its own opening, so the client's general prefix is cut to leave just
    // the cause.
    if (cause.starts_with(prefix)) cause = cause.substr(prefix.size());
    return or_fallback(fail("nie mogę pobrać tekstu z LRCLIB: " + cause));
  }
  const long status = response->status;
  // Must come before the general test for 400 and above: an unknown track is an ordinary answer,
  // not an error.
  if (status == 404) return or_fallback(status_sheet("not-found"));
  // A reply with a retry time of 30 reads "za 30 s"; without one it reads "za kilka s".
  if (status == 429)
    return or_fallback(fail("LRCLIB ograniczył liczbę zapytań — spróbuj za " +
                            response->retry_after.value_or("kilka") + " s"));
  if (status >= 400) return or_fallback(fail("nie mogę pobrać tekstu z LRCLIB: serwer odpowiedział błędem " +
                                             std::to_string(status)));
  // The status was good but the body did not arrive whole, so it must not be parsed.
  if (response->body_error) return or_fallback(fail("nie mogę pobrać tekstu z LRCLIB: " + *response->body_error));

  auto reply = read_reply(response->body);
  if (!reply) return or_fallback(fail("nie rozumiem odpowiedzi LRCLIB: " + reply.error()));
  // Instrumental ends the lookup before any text in the reply is looked at, and nothing is cached.
  if (reply->instrumental) return or_fallback(status_sheet("instrumental"));
  for (auto [text, ext] : {std::pair{&reply->synced, "lrc"}, std::pair{&reply->plain, "txt"}}) {
    // Blank text is neither cached nor parsed, so a blank timed text leaves the plain one to be
    // tried.
    if (!*text || trim_unicode(**text).empty()) continue;
    // Kept as received (the JSON reader has already refused text that is not UTF-8); a synced
    // text that gives no line still leaves the plain one to try.
    write_lyrics_cache(key, ext, **text);
    if (auto sheet = parse_lrc(**text, "lrclib", track_key, artist, title)) return *sheet;
  }
  return or_fallback(status_sheet("not-found"));
}

}  // namespace nuvra::lyrics
