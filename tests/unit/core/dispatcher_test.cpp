/*
 * Follows a call from its name through lookup, argument decoding and handler to its one answer.
 * The Dispatcher tests build a fresh App over a fake framework and an own CommandTable, register
 * small handlers and send calls through one helper that blocks until the answer arrives, so
 * synchronous and background commands are checked alike. The CommandNames and CommandTable tests
 * look at the fixed list of names and at what registration makes of it. The last test leaves
 * dispatching aside and decodes JSON straight into a sample struct.
 */
#include <gtest/gtest.h>

#include <future>

#include "app/core/command_names.h"
#include "app/core/dispatcher.h"
#include "platform/fake/fake_framework.h"

using namespace nuvra;

namespace {
// The default value stands for a declined call; an answer sets answered to true, whether it
// succeeded or failed.
struct Reply {
  bool answered = false;
  bool ok = false;
  std::string body;
};

// Dispatches one call and waits for its single answer.
Reply call(App& app, const CommandTable& table, const std::string& name, const std::string& body,
           bool* known = nullptr) {
  // Shared ownership matters because the answer may come from another thread: get() can return
  // while set_value is still finishing there, and the callback's own copy keeps the promise alive
  // until then.
  auto promise = std::make_shared<std::promise<Reply>>();
  auto fut = promise->get_future();
  auto count = std::make_shared<int>(0);
  platform::IpcCall ipc{"main", name, body, false, [promise, count](bool ok, const std::string& j) {
                          ++*count;
                          // A promise takes one value only, so a second answer throws
                          // std::future_error in the thread that gives it.
                          promise->set_value(Reply{true, ok, j});
                        }};
  bool k = dispatch_command(app, table, ipc);
  if (known) *known = k;
  // A declined call gets no answer, so waiting on the future here would never end.
  if (!k) return Reply{};
  // There is no timeout: a command that is accepted but never answered hangs the test instead of
  // failing it.
  return fut.get();
}
}  // namespace

TEST(CommandNames, TableHas128NamesWithTheirModes) {
  const auto& specs = command_specs();
  ASSERT_EQ(specs.size(), 128u);
  int sync = 0, task = 0, pool = 0;
  for (const auto& s : specs) {
    EXPECT_TRUE(find_command(s.name).has_value()) << s.name;
    // Both bounds are reached: "quit" has 4 characters and "visualisation_active_set" has 24.
    EXPECT_GE(s.name.size(), 4u);
    EXPECT_LE(s.name.size(), 24u);
    // No name has 22 or 23 characters; the near-miss test below tries unknown names of exactly
    // these lengths.
    EXPECT_NE(s.name.size(), 22u);
    EXPECT_NE(s.name.size(), 23u);
    (s.mode == RunMode::Sync ? sync : s.mode == RunMode::Task ? task : pool)++;
  }
  // The three counts add up to the whole table: 99 + 9 + 20 = 128.
  EXPECT_EQ(sync, 99);
  EXPECT_EQ(task, 9);
  EXPECT_EQ(pool, 20);
}

TEST(CommandNames, NearMissesAreUnknown) {
  // Matching is exact, with no trimming or case folding. The inputs change case, add a space, cut
  // or append a character, swap the underscore for a newline, and step outside the length range,
  // from 0 and 3 characters up to 25.
  for (const char* n : {"Quit", "quit ", " quit", "playlist_selectindex", "playlist_selec",
                        "audio_play_", "AUDIO_PLAY", "qui", "", "audio\nplay",
                        "abcdefghijklmnopqrstuv", "abcdefghijklmnopqrstuvw",
                        "visualisation_active_set_"})
    EXPECT_FALSE(find_command(n).has_value()) << n;
  EXPECT_TRUE(find_command("quit").has_value());
  EXPECT_TRUE(find_command("visualisation_active_set").has_value());
}

TEST(Dispatcher, UnknownNameIsDeclinedUnanswered) {
  platform::FakeFramework fw;
  App app(fw);
  CommandTable table;
  // Starts as true so that the check passes only if the dispatcher's result was really written.
  bool known = true;
  call(app, table, "Quit", "{}", &known);
  EXPECT_FALSE(known);
}

TEST(Dispatcher, CommandWithoutHandlerSaysItIsNotAvailable) {
  platform::FakeFramework fw;
  App app(fw);
  // The table stays empty, yet the name is a listed command, so the call is accepted and answered
  // with an error instead of being declined like an unknown name.
  CommandTable table;
  auto r = call(app, table, "spotify_status", "{}");
  EXPECT_TRUE(r.answered);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.body.find("spotify_status"), std::string::npos);
}

struct DecodeCase {
  std::string body;
  bool ok;
  std::string expect;  // the answer body, or a part of the error
};

TEST(Dispatcher, ArgumentDecoding) {
  platform::FakeFramework fw;
  App app(fw);
  CommandTable table;
  table.add("slider_grip_set", [](Call& c) -> Answer {
    // The value must be a whole number from 0 to 255: 256, -1 and 100.5 are refused instead of
    // being wrapped or rounded, and the error names the type u8.
    auto v = c.arg<std::uint8_t>("value");
    if (!v) return v.take_error();
    return Json(*v);
  });
  table.add("audio_seek", [](Call& c) -> Answer {
    // A whole number in the JSON is accepted for a double; 12 comes back as 12.0, which shows that
    // it was converted.
    auto v = c.arg<double>("seconds");
    if (!v) return v.take_error();
    return Json(*v);
  });
  table.add("about_open", [](Call& c) -> Answer {
    // The required key is decoded first, so {"lang":5} reports the missing target and not the
    // wrong type of lang.
    auto t = c.arg<std::string>("target");
    if (!t) return t.take_error();
    // The result has two layers: an error for a wrong type, and inside a success an optional that
    // is empty for both a missing key and an explicit null.
    auto l = c.opt<std::string>("lang");
    if (!l) return l.take_error();
    return Json(l->value_or("absent"));
  });
  // A body that is not an object, such as [100] or "x", gives the same error as an empty object,
  // and keys that the handler does not ask for are ignored.
  const std::vector<std::pair<std::string, DecodeCase>> cases = {
      {"slider_grip_set", {R"({"value":100})", true, "100"}},
      {"slider_grip_set", {R"({"value":256})", false, "u8"}},
      {"slider_grip_set", {R"({"value":-1})", false, "u8"}},
      {"slider_grip_set", {R"({"value":100.5})", false, "u8"}},
      {"slider_grip_set", {R"({"value":null})", false, "value"}},
      {"slider_grip_set", {R"({})", false, "missing required key value"}},
      {"slider_grip_set", {R"([100])", false, "missing required key value"}},
      {"slider_grip_set", {R"("x")", false, "missing required key value"}},
      {"slider_grip_set", {R"({"value":7,"extra":1})", true, "7"}},
      {"audio_seek", {R"({"seconds":12})", true, "12.0"}},
      {"about_open", {R"({"target":"site"})", true, "\"absent\""}},
      {"about_open", {R"({"target":"site","lang":null})", true, "\"absent\""}},
      {"about_open", {R"({"target":"site","lang":"en"})", true, "\"en\""}},
      {"about_open", {R"({"lang":5})", false, "target"}},
  };
  for (const auto& [name, c] : cases) {
    auto r = call(app, table, name, c.body);
    ASSERT_TRUE(r.answered) << name << " " << c.body;
    EXPECT_EQ(r.ok, c.ok) << name << " " << c.body << " -> " << r.body;
    if (c.ok) {
      EXPECT_EQ(r.body, c.expect) << name << " " << c.body;
    } else {
      EXPECT_NE(r.body.find(c.expect), std::string::npos) << name << " " << c.body << " -> " << r.body;
    }
    if (!c.ok) EXPECT_NE(r.body.find(name), std::string::npos) << "names the command: " << r.body;
  }
}

TEST(Dispatcher, PoolWorkThatEndsAbnormallyGetsItsPrefixOrFixedAnswer) {
  platform::FakeFramework fw;
  App app(fw);
  CommandTable table;
  // The thrown text ends up behind the command's abort_prefix, or behind a general prefix when
  // none is set. With on_abort the text is dropped and the call succeeds with the substitute
  // value.
  auto boom = [](Call&) -> Answer { throw std::runtime_error("wybuch"); };
  table.add("source_search", boom, {.abort_prefix = "szukanie zostało przerwane: "});
  table.add("tags_read", boom,
            {.on_abort = [](App&) { return Json{{"artist", ""}, {"title", ""}}; }});
  table.add("cover", boom, {.on_abort = [](App&) { return Json(nullptr); }});
  table.add("playlist_add", boom,
            {.on_abort = [](App&) { return Json{{"entries", Json::array()}}; }, .mode = RunMode::Pool});
  table.add("skin_set", boom);

  auto r = call(app, table, "source_search", "{}");
  EXPECT_FALSE(r.ok);
  // The error body is itself a JSON string, so it is parsed before comparing to shed quotes and
  // escapes.
  EXPECT_EQ(Json::parse(r.body), "szukanie zostało przerwane: wybuch");
  r = call(app, table, "skin_set", "{}");
  EXPECT_EQ(Json::parse(r.body), "praca w tle przerwana: wybuch");
  r = call(app, table, "tags_read", "{}");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(Json::parse(r.body)["artist"], "");
  r = call(app, table, "cover", "{}");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, "null");
  r = call(app, table, "playlist_add", "{}");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, R"({"entries":[]})");
}

TEST(CommandTable, RefusesUnknownAndDuplicateRegistrations) {
  CommandTable table;
  table.add("quit", [](Call&) -> Answer { return {}; });
  table.add("quit", [](Call&) -> Answer { return {}; });
  table.add("Quit", [](Call&) -> Answer { return {}; });
  // This differs from the mode listed for audio_load, so the handler is refused; the same option
  // fits audio_play and is accepted.
  table.add("audio_load", [](Call&) -> Answer { return {}; }, {.mode = RunMode::Sync});
  table.add("audio_play", [](Call&) -> Answer { return {}; }, {.mode = RunMode::Sync});
  // A bad registration does not stop the ones after it: each leaves one message, in the order of
  // the calls, and names() lists only the accepted handlers.
  EXPECT_EQ(table.problems(),
            (std::vector<std::string>{"registered twice: quit", "not a command of the table: Quit",
                                      "run mode differs from the table: audio_load"}));
  EXPECT_EQ(table.names(), (std::vector<std::string>{"quit", "audio_play"}));
}

namespace {
struct Track {
  std::string title, url;
  std::optional<double> duration;
};
Result<Track> decode_track(const Json& v) {
  Track t;
  // The fields write straight into t, and their order here is also the order of the elements in
  // the array form.
  auto r = decode_record(v, "struct Track",
                         {required_field("title", t.title), required_field("url", t.url),
                          optional_field("duration", t.duration)});
  if (!r) return r.take_error();
  return t;
}
}  // namespace

TEST(DecodeRecord, ObjectAndArrayFormsAndTheStructReason) {
  struct Case {
    const char* json;
    bool ok;
    const char* reason;
  };
  // In the array form only the trailing optional field may be left out: two or three elements fit,
  // one or four do not. An object is looser and ignores extra keys.
  const std::vector<Case> cases = {
      {R"({"title":"a","url":"u","duration":3})", true, ""},
      {R"({"title":"a","url":"u"})", true, ""},
      {R"({"title":"a","url":"u","duration":null,"extra":1})", true, ""},
      {R"(["a","u",3])", true, ""},
      {R"(["a","u"])", true, ""},
      {R"(["a"])", false, "struct Track"},
      {R"(["a","u",3,4])", false, "struct Track"},
      {R"({"title":"a"})", false, "`url`"},
      {R"({"title":5,"url":"u"})", false, "string"},
      {R"("a")", false, "expected struct Track"},
      {R"(null)", false, "expected struct Track"},
      {R"(7)", false, "expected struct Track"},
  };
  for (const auto& c : cases) {
    auto r = decode_track(Json::parse(c.json));
    EXPECT_EQ(r.ok(), c.ok) << c.json;
    if (!c.ok && !r.ok()) {
      EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.json << " -> " << r.error();
    }
  }
  auto t = decode_track(Json::parse(R"(["a","u",12])"));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(*t->duration, 12.0);
}
