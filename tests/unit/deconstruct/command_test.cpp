// The command `deconstruct` with the test add-on as a real child: requests, status, jobs from
// analysis to applied stems, the cache entry reused on the next load, settings and the window.
#include <gtest/gtest.h>

#include "audio/commands.h"
#include "audio/engine/engine.h"
#include "audio/output/fake_host.h"
#include "deconstruct/cache/analysis_cache.h"
#include "deconstruct/request.h"
#include "windows/dock.h"
#include "deconstruct/status.h"
#include "deconstruct_harness.h"
#include "fixtures.h"
#include "platform/log.h"

namespace nuvra::deconstruct {
namespace {

using testing::eventually;

// Sends requests through the command and watches their outcome in the status, while jobs run in
// the background with a real child process.
class DeconstructCommand : public nuvra::testing::DeconstructHarness {
 protected:
  DeconstructCommand() { platform::ignore_sigpipe(); }
  // Waits for a job still running, even after a failed assertion, so that none goes on working
  // while the harness is taken down.
  void TearDown() override { EXPECT_TRUE(wait_job_end()); }

  // Analyses the current track and waits for the job's end.
  Json analyse() {
    // The request returns as soon as the job has started. Its ok says nothing about the result,
    // which is in the returned status under "job".
    auto a = request({{"op", "analyze"}});
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(wait_job_end());
    return status();
  }
};

// These requests fail while their arguments are read, before any state is looked at, so no add-on
// or track is needed.
TEST_F(DeconstructCommand, RequestsThatAreRefusedBeforeHandling) {
  struct Case {
    Json args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {Json::object(), ""},
      {{{"request", {{"op", "Status"}}}}, "unknown variant `Status`"},
      {{{"request", {{"x", 1}}}}, "missing field `op`"},
      {{{"request", {{"op", "set_auto_apply"}}}}, "missing field `on`"},
      {{{"request", {{"op", "use_stems"}, {"on", "yes"}}}}, "invalid type"},
      {{{"request", {{"op", "split"}}}}, "missing field `id`"},
      {{{"request", {{"op", "set_stem"}, {"id", "a"}, {"level", "loud"}}}}, "invalid type"},
      {{{"request", {{"op", "clear_cache"}}}}, "missing field `all`"},
      {{{"request", "status"}}, "invalid type"},
  };
  for (const auto& c : cases) {
    // Uses call and not request, because the faults include the argument object itself, such as a
    // missing or non-object "request".
    auto a = call("deconstruct", c.args);
    ASSERT_FALSE(a.ok) << c.args.dump();
    // The message must name the command and the argument as well as the reason, so that the caller
    // can tell which part was refused.
    EXPECT_NE(a.error.find("deconstruct"), std::string::npos) << a.error;
    EXPECT_NE(a.error.find("request"), std::string::npos) << a.error;
    EXPECT_NE(a.error.find(c.reason), std::string::npos) << a.error;
  }
  // Unknown extra fields are ignored, unlike unknown operations.
  EXPECT_TRUE(request({{"op", "status"}, {"extra", 1}}).ok);
}

TEST_F(DeconstructCommand, StatusWithoutAddonOrTrack) {
  const auto s = status();
  // The whole text is compared, which fixes the key order and the difference between null and 0
  // that the windows receive.
  EXPECT_EQ(s.dump(),
            R"({"available":true,"window_visible":false,"plugin":null,"supported":false,"missing_bytes":0,)"
            R"("auto_apply":false,"track":null,"job":null,"mix":null,"cache_bytes":0,"data_bytes":0})");
  auto a = request({{"op", "analyze"}});
  EXPECT_EQ(a.error, "dodatek Dekonstrukcja nie jest zainstalowany");
  // Cancel without a job, a level without a mix and uninstalling what is not installed are
  // accepted, not refused.
  EXPECT_TRUE(request({{"op", "cancel"}}).ok);
  EXPECT_TRUE(request({{"op", "set_stem"}, {"id", "x"}, {"level", 2}}).ok);
  EXPECT_TRUE(request({{"op", "uninstall"}}).ok);
  // Without sizes asked for they are null, not 0.
  auto t = request({{"op", "reset_mix"}});
  EXPECT_TRUE(t.value["cache_bytes"].is_null());
}

// Each step removes the cause of the previous refusal, so the next check in the order comes to
// light: system support, a chosen track, a file on disk. The stems are refused separately while
// the track has no entry.
TEST_F(DeconstructCommand, StartChecksInOrder) {
  install_addon("unsupported");
  EXPECT_EQ(request({{"op", "analyze"}}).error, "ten system nie jest wspierany przez silnik separacji");
  set_behaviour("normal");
  // The add-on's answer about its abilities is kept between requests. Dropping it forces a new
  // probe; otherwise the "unsupported" from above would still stand.
  state->plugin_info.reset();
  EXPECT_EQ(request({{"op", "analyze"}}).error, "nie wybrano utworu");
  playlist->replace({Entry{"https://radio.example/stream", "Radio", 0, EntrySource::Stream}}, 0);
  EXPECT_EQ(request({{"op", "analyze"}}).error, "analiza działa tylko dla plików z dysku");
  EXPECT_EQ(request({{"op", "use_stems"}, {"on", true}}).error, "ścieżki są dostępne tylko dla plików z dysku");
  // A file on disk passes the check that stopped the stream, so the missing cache entry is now the
  // reason.
  queue_tone({{440, 0.5}});
  EXPECT_EQ(request({{"op", "use_stems"}, {"on", true}}).error, "ten utwór nie został jeszcze przeanalizowany");
  set_behaviour("error");
  state->plugin_info.reset();
  capture_log(log::Level::Warn);
  // The user is told only that the add-on does not answer; the add-on's own message goes to the
  // log.
  EXPECT_EQ(request({{"op", "analyze"}}).error, "dodatek nie odpowiada — spróbuj zainstalować go ponownie");
  EXPECT_NE(log::captured().find("dodatek nie podał swoich możliwości: model się nie wczytał"), std::string::npos);
}

// Follows one track the whole way: probe, analysis, cache entry, applied stems, and the reuse of
// that entry at the next load.
TEST_F(DeconstructCommand, AnalysisMakesACacheEntryAndPlaysItsStems) {
  install_addon("missing");
  const auto track = queue_tone({{100, 0.4}, {5000, 0.4}});
  auto first = status();
  EXPECT_EQ(first["plugin"]["version"], "1.2.0");
  EXPECT_EQ(first["supported"], true);
  // 52428800 bytes is 50 × 1024 × 1024. Missing data does not make the add-on unsupported; it is
  // just reported.
  EXPECT_EQ(first["missing_bytes"], 52428800);
  EXPECT_TRUE(first["track"]["analysis"].is_null());
  set_behaviour("normal");
  // Events sent before this point are dropped, so the phases gathered below belong to this job.
  forget_history();
  const auto s = analyse();
  // Phases reached the windows: the first phase, the add-on's, the end.
  std::vector<std::string> phases;
  for (const auto& e : events_named(kChangedEvent)) {
    const auto p = Json::parse(e.payload)["job"]["phase"].get<std::string>();
    // Progress repeats a phase many times, so neighbouring repeats are folded into one. A phase
    // that came back later would still show up twice.
    if (phases.empty() || phases.back() != p) phases.push_back(p);
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"decode", "runtime", "model", "separate", "save", "done"}));
  EXPECT_EQ(s["job"]["running"], false);
  EXPECT_EQ(s["job"]["engine"], "bands-v1");
  EXPECT_EQ(s["track"]["analysis"]["stems"].size(), 3u);
  EXPECT_EQ(s["track"]["analysis"]["sample_rate"], 44100);
  EXPECT_EQ(s["mix"]["using"], true);
  EXPECT_EQ(s["mix"]["stems"][0].dump(), R"({"id":"bass","kind":"bass","parent":null,"hz":100,"level":1.0,"muted":false,"solo":false})");
  // 44100 frames × 4 bytes × 3 stems is 529,200 bytes, one second of sound. The comparison is
  // "greater", as the entry also holds its meta.json.
  EXPECT_GT(s["cache_bytes"].get<std::uint64_t>(), 44100u * 4 * 3);
  // The samples file is gone; the entry stays.
  for (const auto& e : fs::directory_iterator(cache_root()))
    EXPECT_NE(e.path().filename().string().rfind(".input-", 0), 0u) << e.path();
  // The request the add-on got, byte for byte apart from the samples file's random name.
  const auto key = *cache_key(track, "bands-v1");
  auto got = received();
  // The add-on also recorded the "info" request of a probe, so the text is cut down to the line
  // that starts with the analyze request.
  got = got.substr(got.find("{\"op\":\"analyze\""));
  got = got.substr(0, got.find('\n') + 1);
  const std::string head = R"({"op":"analyze","data_dir":")" + (dir / "app.nuvra.player" / "deconstruct").string() +
                           R"(","cache_dir":")" + cache_root().string() + R"(","key":")" + key +
                           R"(","source":")" + track + R"(","input":")" + cache_root().string() + "/.input-";
  EXPECT_EQ(got.substr(0, head.size()), head);
  // Skips the 16 characters of the random name and compares the rest, including the newline that
  // ends the request.
  EXPECT_EQ(got.substr(head.size() + 16), R"(.f32","sample_rate":44100})" "\n");

  // The next load of the track reuses the entry: no add-on run, stems on when auto-apply is on.
  EXPECT_TRUE(request({{"op", "set_auto_apply"}, {"on", true}}).ok);
  forget_addon_run();
  // Calls the hook that a track load runs, without loading anything into an engine.
  track_loaded(app, track);
  auto again = status();
  EXPECT_EQ(again["mix"]["using"], true);
  // received.txt may exist because a probe can run again after a job. Only an analyze request in
  // it would mean that the entry was not reused.
  EXPECT_FALSE(fs::exists(addon_dir / "received.txt") && received().find("analyze") != std::string::npos);
  EXPECT_EQ(again["track"]["analysis"], s["track"]["analysis"]);
}

// Checks that controls a request leaves out or sends as null keep their value, and that
// out-of-range levels are clamped.
TEST_F(DeconstructCommand, StemControlsFromRequests) {
  install_addon();
  queue_tone({{100, 0.4}});
  analyse();
  // Levels are limited to 0 to 1.5, so 2.5 becomes 1.5 and the -1 below becomes 0.
  auto a = request({{"op", "set_stem"}, {"id", "bass"}, {"level", 2.5}, {"muted", true}});
  EXPECT_EQ(a.value["mix"]["stems"][0]["level"], 1.5);
  EXPECT_EQ(a.value["mix"]["stems"][0]["muted"], true);
  // muted as null means "leave it", not "off": the stem stays muted from the request before.
  a = request({{"op", "set_stem"}, {"id", "bass"}, {"level", -1}, {"muted", nullptr}});
  EXPECT_EQ(a.value["mix"]["stems"][0]["level"], 0.0);
  EXPECT_EQ(a.value["mix"]["stems"][0]["muted"], true);
  // The same holds for the level: null keeps the 0 set before, while solo changes.
  a = request({{"op", "set_stem"}, {"id", "bass"}, {"level", nullptr}, {"solo", true}});
  EXPECT_EQ(a.value["mix"]["stems"][0]["level"], 0.0);
  EXPECT_EQ(a.value["mix"]["stems"][0]["solo"], true);
  // An id that is not in the mix is no error; the window may still show a stem that has since been
  // split or merged.
  a = request({{"op", "set_stem"}, {"id", "nobody"}, {"level", 1}});
  EXPECT_TRUE(a.ok);
  // Off keeps the mix and its settings; on again reuses them.
  a = request({{"op", "use_stems"}, {"on", false}});
  EXPECT_EQ(a.value["mix"]["using"], false);
  a = request({{"op", "use_stems"}, {"on", true}});
  EXPECT_EQ(a.value["mix"]["using"], true);
  EXPECT_EQ(a.value["mix"]["stems"][0]["solo"], true);
  // Resetting brings back level 1.0 and clears muted and solo, which were all changed above.
  a = request({{"op", "reset_mix"}});
  EXPECT_EQ(a.value["mix"]["stems"][0].dump(), R"({"id":"bass","kind":"bass","parent":null,"hz":100,"level":1.0,"muted":false,"solo":false})");
}

TEST_F(DeconstructCommand, SplitAndMergeCarryTheSettingsOver) {
  install_addon();
  queue_tone({{100, 0.4}, {1000, 0.2}});
  analyse();
  // Both values differ from the defaults of 1.0 and unmuted, so parts that merely started afresh
  // would be noticed.
  ASSERT_TRUE(request({{"op", "set_stem"}, {"id", "other"}, {"level", 1.5}, {"muted", true}}).ok);
  ASSERT_TRUE(request({{"op", "split"}, {"id", "other"}}).ok);
  ASSERT_TRUE(wait_job_end());
  auto s = status();
  std::vector<std::string> ids;
  for (const auto& c : s["mix"]["stems"]) {
    ids.push_back(c["id"]);
    if (c["parent"] == "other") {
      EXPECT_EQ(c["level"], 1.5);
      EXPECT_EQ(c["muted"], true);
    }
  }
  // The parts take the place of their parent in the list, so the stems around them keep their
  // order.
  EXPECT_EQ(ids, (std::vector<std::string>{"bass", "other.1", "other.2", "vocals"}));
  // Only the first part is changed; other.2 stays at 1.5. The merged stem must come out at 0.5,
  // the first part's level, where an average would give 1.0.
  ASSERT_TRUE(request({{"op", "set_stem"}, {"id", "other.1"}, {"level", 0.5}, {"muted", false}}).ok);
  ASSERT_TRUE(request({{"op", "merge"}, {"id", "other"}}).ok);
  ASSERT_TRUE(wait_job_end());
  s = status();
  EXPECT_EQ(s["mix"]["stems"][1]["id"], "other");
  EXPECT_EQ(s["mix"]["stems"][1]["level"], 0.5);
  // The generation names the folder inside the entry that holds the current stem files, so the
  // merged stems are read from g2.
  EXPECT_EQ(s["track"]["analysis"]["generation"], "g2");
}

// While a job runs, a second analysis and whatever would delete the files it works with are
// refused; cancel is the way out.
TEST_F(DeconstructCommand, OneJobAtATimeAndCancelMidJob) {
  install_addon();
  queue_tone({{100, 0.4}});
  status();  // probe while the add-on answers normally
  set_behaviour("slow");
  ASSERT_TRUE(request({{"op", "analyze"}}).ok);
  // Waits until the add-on has the request, so there is surely a child to take the pid of and to
  // cancel.
  ASSERT_TRUE(eventually([&] { return received().find("analyze") != std::string::npos; }));
  EXPECT_EQ(request({{"op", "analyze"}}).error, "analiza już trwa");
  EXPECT_EQ(request({{"op", "clear_cache"}, {"all", true}}).error, "poczekaj, aż skończy się analiza");
  EXPECT_EQ(request({{"op", "purge_data"}}).error, "poczekaj, aż skończy się analiza");
  EXPECT_EQ(request({{"op", "uninstall"}}).error, "poczekaj, aż skończy się analiza");
  // Taken before the cancel, because later probes start the add-on again and may replace the
  // recorded pid.
  const pid_t pid = addon_pid();
  set_behaviour("normal");  // for the probes after the job
  ASSERT_TRUE(request({{"op", "cancel"}}).ok);
  ASSERT_TRUE(wait_job_end());
  EXPECT_TRUE(testing::process_gone(pid));
  auto s = status();
  EXPECT_EQ(s["job"]["phase"], "error");
  EXPECT_EQ(s["job"]["error"], "analiza przerwana");
  EXPECT_TRUE(s["mix"].is_null());  // a cancelled job's stems are never applied
}

TEST_F(DeconstructCommand, AnAddonDeafToCancelAndToSigtermIsEndedAfterTheGracePeriods) {
  install_addon();
  queue_tone({{100, 0.4}});
  // Probes while the add-on still answers; with "hang-hard" in place the probe itself would get no
  // answer and the analysis would not start.
  status();
  set_behaviour("hang-hard");  // never ends by itself: only the player's SIGKILL ends the job
  ASSERT_TRUE(request({{"op", "analyze"}}).ok);
  ASSERT_TRUE(eventually([&] { return received().find("analyze") != std::string::npos; }));
  // Remembers the child of the job itself, as the probes after it may record another pid.
  const pid_t pid = addon_pid();
  set_behaviour("normal");
  ASSERT_TRUE(request({{"op", "cancel"}}).ok);
  ASSERT_TRUE(wait_job_end());
  EXPECT_TRUE(testing::process_gone(pid));
  EXPECT_TRUE(testing::no_child_left());
  // The polite way is tried first: the add-on did get "cancel" before it was killed.
  EXPECT_NE(received().find("\ncancel\n"), std::string::npos);
  auto s = status();
  EXPECT_EQ(s["job"]["phase"], "error");
  // The message names SIGKILL, so SIGTERM had no effect, and it blames the cancel and not a broken
  // add-on.
  EXPECT_EQ(s["job"]["error"], "analiza anulowana: dodatek nie przerwał pracy sam, więc odtwarzacz go zakończył (signal: 9 (SIGKILL))");
}

TEST_F(DeconstructCommand, FailedJobsRecordTheirError) {
  // Each job's end probes the add-on while it still misbehaves: that failure is not to stand
  // for the next case.
  state->timing.probe_retry = std::chrono::milliseconds(0);
  install_addon();
  // 0.4 s at 44100 Hz is 17,640 frames, and at 4 bytes a frame 70,560 bytes a stem. The expected
  // messages below are built on these numbers.
  queue_tone({{100, 0.4}}, 0.4);
  status();
  struct Case {
    const char* behaviour;
    std::string error;
  };
  // The last three cases report success but leave files of the wrong length. Mono stems have half
  // of 70,560, which is 35,280, and the message says so; short-stem lacks a single byte.
  // 8589934592 is 2^33, whose low 32 bits are zero, so the size has to be handled in 64 bits to be
  // reported right.
  const std::vector<Case> cases = {
      {"error", "model się nie wczytał"},
      {"crash", "dodatek zakończył się bez odpowiedzi (signal: 6 (SIGABRT)) — spróbuj zainstalować go ponownie"},
      {"wrong-rate", "dodatek zapisał ścieżki z inną częstotliwością próbkowania (88200 Hz zamiast 44100 Hz)"},
      {"phases-only", "dodatek zakończył się bez odpowiedzi (exit code: 0) — spróbuj zainstalować go ponownie"},
      {"huge-line", "zerwana rozmowa z dodatkiem: wiersz odpowiedzi dłuższy niż 16 MiB"},
      {"invalid-utf8", "zerwana rozmowa z dodatkiem: odpowiedź nie jest poprawnym tekstem UTF-8"},
      // A "done" is no success when the entry it left cannot be played.
      {"mono-stems", "dodatek zgłosił koniec, ale zapisane ścieżki nie nadają się do odtwarzania: plik ścieżki "
                     "stem-0.pcm (bass) ma 35280 B zamiast 70560 B (17640 ramek stereo po 4 B): zapisany jako mono"},
      {"short-stem", "dodatek zgłosił koniec, ale zapisane ścieżki nie nadają się do odtwarzania: plik ścieżki "
                     "stem-0.pcm (bass) ma 70559 B zamiast 70560 B (17640 ramek stereo po 4 B)"},
      {"huge-stem", "dodatek zgłosił koniec, ale zapisane ścieżki nie nadają się do odtwarzania: plik ścieżki "
                    "stem-0.pcm (bass) ma 8589934592 B zamiast 70560 B (17640 ramek stereo po 4 B)"},
  };
  for (const auto& c : cases) {
    set_behaviour(c.behaviour);
    capture_log(log::Level::Warn);
    auto s = analyse();
    EXPECT_EQ(s["job"]["phase"], "error") << c.behaviour;
    EXPECT_EQ(s["job"]["error"], c.error) << c.behaviour;
    // No stems reach the mix after a failure, even where the add-on left an entry behind.
    EXPECT_TRUE(s["mix"].is_null()) << c.behaviour;
    // The same text goes to the log and to the status, so what the user sees can be found again in
    // the log.
    EXPECT_NE(log::captured().find("analiza dekonstrukcji nie powiodła się: " + c.error), std::string::npos);
    EXPECT_TRUE(testing::no_child_left()) << c.behaviour;  // the add-on is reaped, even one that hangs on
    set_behaviour("normal");
    status();  // every job end drops the capability answer: probe again with a sane add-on
  }
  // Bad lines among the good ones, and 64 MiB of error output, still give the stems.
  for (const char* behaviour : {"garbage", "stderr-flood"}) {
    set_behaviour(behaviour);
    auto s = analyse();
    EXPECT_EQ(s["job"]["phase"], "done") << behaviour << ": " << s["job"].dump();
    EXPECT_TRUE(testing::no_child_left()) << behaviour;
    set_behaviour("normal");
    status();
  }
  // The track stays in the playlist but its file is gone. The request is still accepted and the
  // job itself records the error.
  fs::remove(playlist->snapshot().entries[0].path);
  auto s = analyse();
  EXPECT_EQ(s["job"]["error"], "nie mogę odczytać pliku");
}

// A job is over only when the processes its add-on started are gone too, whether the answer was
// good or missing.
TEST_F(DeconstructCommand, WhatTheAddonLeavesRunningEndsWithItsJob) {
  install_addon();
  queue_tone({{100, 0.4}}, 0.4);
  status();
  struct Case {
    const char* behaviour;
    const char* pid_file;
    std::string phase;
    Json error;
  };
  // The first case shows why waiting for the end of the output is not enough: with the helper
  // holding the pipe, that end would not come by itself. The second holds no pipe, so nothing in
  // the conversation points to it.
  const std::vector<Case> cases = {
      // A helper in a session of its own keeps the output pipe open after the add-on is gone.
      {"setsid-helper", "helper.pid", "error",
       "dodatek zakończył się bez odpowiedzi (exit code: 0) — spróbuj zainstalować go ponownie"},
      // A sleeper in the add-on's group, holding no pipe, after a good answer.
      {"leftover", "leftover.pid", "done", nullptr},
  };
  for (const auto& c : cases) {
    // A pid file from an earlier run would let the checks below pass on a process long gone.
    fs::remove(addon_dir / c.pid_file);
    set_behaviour(c.behaviour);
    auto s = analyse();
    EXPECT_EQ(s["job"]["phase"], c.phase) << c.behaviour;
    EXPECT_EQ(s["job"]["error"], c.error) << c.behaviour;
    pid_t left = -1;
    std::ifstream(addon_dir / c.pid_file) >> left;
    // If the file is missing or holds no number, left is not positive. That stops the test here,
    // before a meaningless pid is checked.
    ASSERT_GT(left, 0) << c.behaviour;
    // Waits, since a process that has been sent a signal needs a moment to disappear.
    EXPECT_TRUE(eventually([&] { return testing::process_gone(left); })) << c.behaviour;
    EXPECT_TRUE(testing::no_child_left()) << c.behaviour;
    for (const auto& e : fs::directory_iterator(cache_root()))
      EXPECT_NE(e.path().filename().string().rfind(".input-", 0), 0u) << e.path();
    set_behaviour("normal");
    // This request is refused while a job runs, so its success shows that the job no longer counts
    // as running.
    EXPECT_TRUE(request({{"op", "clear_cache"}, {"all", false}}).ok) << c.behaviour;  // nothing refused
  }
}

// An entry can be complete in the cache and still not fit the track; the status then gives a
// reason in analysis_error and leaves the analysis null.
TEST_F(DeconstructCommand, AnEntryThatCannotPlayIsNotShownAsAnalysed) {
  install_addon();
  queue_tone({{100, 0.4}}, 0.4);
  status();
  set_behaviour("wrong-rate");  // an entry at 88,200 Hz for a track at 44,100 Hz
  analyse();
  set_behaviour("normal");
  const auto s = status();
  EXPECT_TRUE(s["track"]["analysis"].is_null()) << s.dump();
  EXPECT_EQ(s["track"]["analysis_error"], "ścieżki mają inną częstotliwość próbkowania niż utwór (88200 Hz zamiast 44100 Hz)");
  // The request gives the same reason as the status, with a lead that says the stored stems are at
  // fault.
  EXPECT_EQ(request({{"op", "use_stems"}, {"on", true}}).error,
            "zapisane ścieżki nie nadają się do odtwarzania: ścieżki mają inną częstotliwość próbkowania niż utwór "
            "(88200 Hz zamiast 44100 Hz)");
  // A track never analysed has no complaint.
  queue_tone({{200, 0.4}}, 0.4);
  // No entry and an unfit entry both leave the analysis null; only the error tells them apart.
  EXPECT_TRUE(status()["track"]["analysis_error"].is_null());
}

TEST_F(DeconstructCommand, ClearingThePurgeAndUninstall) {
  install_addon();
  queue_tone({{100, 0.4}});
  analyse();
  fs::create_directories(dir / "app.nuvra.player" / "deconstruct" / "models");
  // A file of 1,000 bytes stands in for downloaded models, so data_bytes has a known value apart
  // from the cache.
  std::ofstream(dir / "app.nuvra.player" / "deconstruct" / "models" / "m.bin") << std::string(1000, 'm');
  // Takes away the entry and the mix that plays from it, and leaves the add-on's data at 1,000
  // bytes.
  auto a = request({{"op", "clear_cache"}, {"all", false}});
  EXPECT_TRUE(a.value["mix"].is_null());
  EXPECT_TRUE(a.value["track"]["analysis"].is_null());
  EXPECT_EQ(a.value["data_bytes"], 1000);
  // Makes a new entry, so that the purge has both a cache and a data folder to empty.
  analyse();
  a = request({{"op", "purge_data"}});
  EXPECT_EQ(a.value["cache_bytes"], 0);
  EXPECT_EQ(a.value["data_bytes"], 0);
  a = request({{"op", "uninstall"}});
  EXPECT_TRUE(a.value["plugin"].is_null());
  EXPECT_FALSE(fs::exists(addon_dir));
}

TEST_F(DeconstructCommand, SettingsFile) {
  const auto path = dir / "app.nuvra.player" / "deconstruct.json";
  struct Case {
    std::string text;
    bool on;
  };
  // A file that does not read as one proper object counts as off: a wrong type, a repeated key,
  // text after the object or an array. Unknown keys and surrounding spaces are allowed.
  const std::vector<Case> cases = {
      {R"({"auto_apply": "yes"})", false}, {R"( {"auto_apply": true, "x": 1} )", true}, {"{}", false},
      {R"({"auto_apply": true, "auto_apply": true})", false}, {R"({"auto_apply": true} x)", false}, {"[true]", false}};
  fs::create_directories(path.parent_path());
  for (const auto& c : cases) {
    std::ofstream(path) << c.text;
    EXPECT_EQ(load_deconstruct_settings(), c.on) << c.text;
  }
  // Removes the folder as well, so storing the setting has to create it again.
  fs::remove_all(path.parent_path());
  EXPECT_EQ(status()["auto_apply"], false);
  EXPECT_TRUE(request({{"op", "set_auto_apply"}, {"on", true}}).ok);
  // Byte for byte: an indent of two spaces and no newline at the end.
  EXPECT_EQ(fixtures::bytes_of(path.string()), "{\n  \"auto_apply\": true\n}");
  EXPECT_EQ(status()["auto_apply"], true);
}

TEST_F(DeconstructCommand, WindowShowHideToggle) {
  // The window does not exist yet, so the first toggle has to make it as well as show it.
  EXPECT_TRUE(request({{"op", "toggle"}}).ok);
  auto w = fw.window(kWindowLabel);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->visible);
  EXPECT_EQ(status()["window_visible"], true);
  // Showing a visible window leaves it visible, where toggle would hide it.
  EXPECT_TRUE(request({{"op", "show"}}).ok);
  EXPECT_TRUE(fw.window(kWindowLabel)->visible);
  EXPECT_TRUE(request({{"op", "toggle"}}).ok);
  // Hiding keeps the window: it can still be looked up, with only its visible flag turned off. The
  // hide that follows finds it hidden already and changes nothing.
  EXPECT_FALSE(fw.window(kWindowLabel)->visible);
  EXPECT_TRUE(request({{"op", "hide"}}).ok);
  EXPECT_FALSE(fw.window(kWindowLabel)->visible);
  EXPECT_EQ(status()["window_visible"], false);
}

TEST_F(DeconstructCommand, TheWindowOpensBesideTheMainWindowOnScreen) {
  fw.set_monitors({platform::Monitor{"screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1.0}});
  app.manage(std::make_shared<Dock>());
  struct Case {
    int main_x, main_y;
    int x;  // where the window's left edge lands
  };
  // The main window is 440 wide. At x 580 it ends at 1020, with plenty of the 1920 left, so the
  // new window starts there. At 1400 it ends at 1840, and the remaining 80 are too few; the window
  // goes to 1400 - 460 = 940 on the other side.
  const std::vector<Case> cases = {
      {580, 402, 580 + 440},  // room on the right
      {1400, 402, 1400 - 460},  // none: on the left
  };
  window("main", 0, 0, 440, 195);
  for (const auto& c : cases) {
    // A window that already exists would keep the place from the previous case.
    if (fw.window(kWindowLabel)) fw.destroy(kWindowLabel);  // placed when it is made
    fw.set_position("main", c.main_x, c.main_y);
    ASSERT_TRUE(request({{"op", "show"}}).ok);
    const auto w = fw.window(kWindowLabel);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->x, c.x) << c.main_x;
    EXPECT_EQ(w->y, c.main_y) << c.main_x;
    EXPECT_LE(w->x + w->outer_width, 1920) << c.main_x;
    // Apart from the exact place, the two windows must not overlap: one ends before or where the
    // other begins.
    EXPECT_TRUE(w->x >= c.main_x + 440 || w->x + w->outer_width <= c.main_x) << "over the main window";
  }
}

TEST_F(DeconstructCommand, InstallingTheAddonOpensTheWindow) {
  install_addon();
  // Called directly, in place of a real installation; it has to show the window and send the
  // status by itself.
  deconstruct_installed(app);
  EXPECT_TRUE(fw.window(kWindowLabel)->visible);
  const auto s = last(kChangedEvent);
  EXPECT_EQ(s["plugin"]["version"], "1.2.0");
  // The status sent after installing includes the folder sizes, which some other replies leave
  // null.
  EXPECT_FALSE(s["cache_bytes"].is_null());
}

}  // namespace
}  // namespace nuvra::deconstruct

namespace nuvra::deconstruct {
namespace {

// Looks at how the question about the add-on's abilities is asked, remembered and repeated, by way
// of the status.
class PluginProbe : public nuvra::testing::DeconstructHarness {};

TEST_F(PluginProbe, ALateAnswerIsNotWaitedForNorCached) {
  platform::ignore_sigpipe();
  install_addon("info-late");
  state->timing.probe_wait = std::chrono::milliseconds(300);
  capture_log(log::Level::Warn);
  const auto s = status();
  // The version is known although the probe failed, so it does not depend on the add-on's answer.
  EXPECT_EQ(s["plugin"]["version"], "1.2.0");
  EXPECT_EQ(s["supported"], false);
  // The add-on answers only after 3 s: the wait gives up, and the deadline ends the child. On a
  // busy machine the child's end may be seen before the wait's; the log says time-out either way.
  EXPECT_NE(log::captured().find("dodatek nie odpowiedział na czas"), std::string::npos) << log::captured();
  EXPECT_EQ(log::captured().find("zakończył się bez odpowiedzi"), std::string::npos) << log::captured();
  // Ended and reaped (the child may have been ended before it could write its pid file).
  EXPECT_TRUE(testing::no_child_left());
  set_behaviour("normal");
  // There is now ample time for an answer, so a status that still fails can only come from the
  // remembered failure.
  state->timing.probe_wait = std::chrono::milliseconds(10'000);
  // The failure is remembered for a while: the window hears why, and no add-on is started.
  forget_addon_run();
  const auto remembered = status();
  EXPECT_EQ(remembered["supported"], false);
  EXPECT_EQ(remembered["plugin"]["error"], "dodatek nie odpowiedział na czas");
  EXPECT_FALSE(fs::exists(addon_dir / "pid"));
  // With no waiting period the remembered failure is out of date at once, and the next status
  // starts the add-on again.
  state->timing.probe_retry = std::chrono::milliseconds(0);
  const auto again = status();
  EXPECT_EQ(again["supported"], true);  // probed again
  EXPECT_TRUE(again["plugin"]["error"].is_null());
  forget_addon_run();
  // probe_retry is still 0 here, so the period limits failures only; a good answer is kept
  // regardless of it.
  EXPECT_EQ(status()["supported"], true);  // from the cache: no add-on started
  EXPECT_FALSE(fs::exists(addon_dir / "pid"));
}

TEST_F(PluginProbe, AProbeAnsweredWithDoneIsOffTopic) {
  install_addon();
  // An add-on that answers "done" to "info": its last decisive line is the one that counts.
  const auto script = addon_dir / "bands";
  // Removed first, so that the script becomes a new file instead of being written over the
  // installed program.
  fs::remove(script);
  // The script reads the request before it answers. Its analysis is a well-formed one in array
  // form with no stems, so the line is understood and refused for its kind, not as garbage.
  std::ofstream(script) << "#!/bin/sh\nread line\necho '{\"event\":\"done\",\"analysis\":[\"e\",\"p\",1,0,[],1,2]}'\n";
  // A file made by ofstream is not executable, so without this the add-on could not be started at
  // all.
  fs::permissions(script, fs::perms::owner_all);
  capture_log(log::Level::Warn);
  EXPECT_EQ(status()["supported"], false);
  EXPECT_NE(log::captured().find("dodatek odpowiedział nie na temat"), std::string::npos);
}

}  // namespace
}  // namespace nuvra::deconstruct

namespace nuvra::deconstruct {
namespace {

using namespace std::chrono_literals;

// Real track changes through audio_load, with the engine over the scripted sound server.
class TrackChange : public nuvra::testing::DeconstructHarness {
 protected:
  // Puts the load command, a real engine and the hook for loaded tracks together, so that one
  // audio_load call runs through to track_loaded.
  TrackChange() {
    platform::ignore_sigpipe();
    register_audio_commands(table);
    audio::EngineOptions options;
    auto host = std::make_shared<audio::output::FakeHost>();
    host->add_device("a", audio::output::FakeHost::server_device("nuvra_a", 44100));
    // The scripted device runs at 44100 Hz, so no sound hardware is needed.
    host->set_default("a");
    options.host = host;
    engine = *audio::Engine::create(options);
    app.manage(engine);
    // Joins the two sides: after a load the audio code calls this function, and the stems learn of
    // the new track from it.
    app.provide(audio::TrackLoaded{.loaded = [](App& a, const std::string& path) { track_loaded(a, path); }});
  }
  // Stops playback while the harness and its files still exist; the derived destructor runs before
  // that of the base.
  ~TrackChange() override { (void)engine->send(audio::cmd::Stop{}); }
  std::shared_ptr<audio::Engine> engine;
};

TEST_F(TrackChange, AnAddonWhoseProbeHangsNeverHoldsALoad) {
  install_addon("hang");  // "info" is never answered
  // Long enough to stand out: a load that waited for the probe could not finish within the 2 s
  // allowed below.
  state->timing.probe_wait = 4s;
  // With auto-apply on, a load has a reason to ask about the add-on, which is the case that could
  // hold it up.
  ASSERT_TRUE(request({{"op", "set_auto_apply"}, {"on", true}}).ok);
  // The first load meets an add-on that has not been asked yet, the second one whose failure is
  // remembered; neither may wait.
  for (int load = 0; load < 2; ++load) {
    const auto track = queue_tone({{100, 0.4}}, 1.0);
    // Clears the pid file before each load, so one found after the second load would come from
    // that load.
    forget_addon_run();
    forget_history();
    const auto start = std::chrono::steady_clock::now();
    auto a = call("audio_load", {{"path", track}});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(a.ok) << a.error;
    // Half the probe's wait is 2 s: generous for a slow machine, yet well below the 4 s that a
    // blocking probe would take.
    EXPECT_LT(took, state->timing.probe_wait / 2) << "load " << load;
    // The status follows once the probe has given up, and says why.
    ASSERT_TRUE(eventually([&] { return !events_named(kChangedEvent).empty(); })) << "load " << load;
    const auto s = last(kChangedEvent);
    // The status that comes late must be about the track just loaded, not the one from the round
    // before.
    EXPECT_EQ(s["track"]["path"], track);
    EXPECT_EQ(s["plugin"]["error"], "dodatek nie odpowiedział na czas");
    // The second load does not start the add-on again.
    if (load == 1) {
      EXPECT_FALSE(fs::exists(addon_dir / "pid"));
    }
  }
  // The hanging child was ended and reaped when its probe gave up, though no job and no cancel
  // ever took care of it.
  EXPECT_TRUE(testing::no_child_left());
}

}  // namespace
}  // namespace nuvra::deconstruct
