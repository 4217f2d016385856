// Conversations with the test add-on as a real child process: answers, failures, the error
// output, cancelling and ending children that hang. Every child is gone (reaped) afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>

#include "deconstruct/plugin/call_plugin.h"
#include "fixtures.h"
#include "deconstruct_harness.h"
#include "platform/log.h"

namespace nuvra::deconstruct {
namespace {

using testing::process_gone;

// Runs the add-on program through call_plugin directly, with no command or job around it. SIGPIPE
// is ignored because writing a request or "cancel" to a child that has already exited would
// otherwise kill the test process.
class CallPlugin : public nuvra::testing::DeconstructHarness {
 protected:
  CallPlugin() {
    platform::ignore_sigpipe();
    install_addon();
  }
  // The shortest conversation: no cancel slot and no phase callback, so the result depends on the
  // add-on's answer and the limits alone.
  Result<Event> info(const CallLimits& limits = {}) {
    return call_plugin(addon_dir / "bands", InfoRequest{dir / "data"}, nullptr, {}, limits);
  }
};

TEST_F(CallPlugin, AnswersAndFailuresOfOneConversation) {
  // A case with info expects that answer, one without expects the exact message. The two are told
  // apart by whether info is set, so error stays empty for the good cases.
  struct Case {
    const char* behaviour;
    std::optional<Info> info;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"normal", Info{"bands-v1", true, 0}, ""},
      {"garbage", Info{"bands-v1", true, 0}, ""},
      {"done-exit3", Info{"bands-v1", true, 0}, ""},
      {"error", std::nullopt, "model się nie wczytał"},
      {"phases-only", std::nullopt, "dodatek zakończył się bez odpowiedzi (exit code: 0) — spróbuj zainstalować go ponownie"},
      {"crash", std::nullopt, "dodatek zakończył się bez odpowiedzi (signal: 6 (SIGABRT)) — spróbuj zainstalować go ponownie"},
      {"huge-line", std::nullopt, "zerwana rozmowa z dodatkiem: wiersz odpowiedzi dłuższy niż 16 MiB"},
      {"invalid-utf8", std::nullopt, "zerwana rozmowa z dodatkiem: odpowiedź nie jest poprawnym tekstem UTF-8"},
  };
  for (const auto& c : cases) {
    // Traces of the previous child go first, so the pid and the received text checked below belong
    // to this case.
    forget_addon_run();
    set_behaviour(c.behaviour);
    capture_log(log::Level::Warn);
    auto r = info();
    if (c.info) {
      ASSERT_TRUE(r) << c.behaviour << ": " << r.error();
      EXPECT_EQ(std::get<Info>(*r), *c.info) << c.behaviour;
    } else {
      ASSERT_FALSE(r) << c.behaviour;
      EXPECT_EQ(r.error(), c.error) << c.behaviour;
    }
    EXPECT_TRUE(process_gone(addon_pid())) << c.behaviour;
    EXPECT_TRUE(testing::child_processes().empty()) << c.behaviour;  // no zombie, no child left
    // The add-on gets one JSON line ending in a newline and nothing after it. Without a slot there
    // is nobody to send "cancel".
    EXPECT_EQ(received(), R"({"op":"info","data_dir":")" + (dir / "data").string() + "\"}\n") << c.behaviour;
    // Lines that cannot be understood are logged and skipped, and the good answer among them still
    // counts. The list covers an empty line, plain text, an array in place of an object, an
    // unknown event, a negative and a fractional count, and two objects on one line.
    if (std::string(c.behaviour) == "garbage") {
      const auto logged = log::captured();
      for (const char* line : {"niezrozumiała odpowiedź: \n", "niezrozumiała odpowiedź: plain text", R"(odpowiedź: ["phase","runtime",0])",
                               R"({"event":"nope"})", R"("done":-1)", R"("done":1.5)", "odpowiedź: {} {}"})
        EXPECT_NE(logged.find(line), std::string::npos) << line;
    }
  }
}

TEST_F(CallPlugin, ErrorOutputIsDrainedWhileTheChildWrites) {
  // 64 MiB of error output: far more than a pipe holds, so the child finishes only if the
  // player keeps reading it.
  set_behaviour("stderr-flood");
  // Success is the proof here: with a full pipe the child would block in its write and never get
  // to its answer.
  auto r = info();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(process_gone(addon_pid()));
}

TEST_F(CallPlugin, AFloodOfErrorOutputLeavesThePlayersOwnLogLines) {
  // 20 MiB of WARN lines against log files that rotate at 40,000 bytes.
  const auto logs = dir / "logs";
  log::init(logs.string(), log::Level::Warn);
  // Written before the flood, so it is the oldest line and the first that rotation would throw
  // away.
  log::warn("nuvra_lib", "własny wiersz odtwarzacza");
  set_behaviour("stderr-warn-flood");
  auto r = info();
  ASSERT_TRUE(r) << r.error();
  // Reads the rotated file before the current one, so a line is found whichever side of a rotation
  // it ended up on.
  auto logged = [&] {
    std::string all;
    for (const char* name : {"nuvra.old.log", "nuvra.log"}) all += fixtures::bytes_of((logs / name).string());
    return all;
  };
  // The drain thread may still be at work when the call returns: wait for its last word.
  EXPECT_TRUE(testing::eventually([&] { return logged().find("dalszych wierszy") != std::string::npos; }));
  const auto text = logged();
  log::init("", log::Level::Warn);
  EXPECT_NE(text.find("własny wiersz odtwarzacza"), std::string::npos);
  // Half of one file's 40,000 bytes, counted over both files: the flood has to be cut off long
  // before it could push the player's line out.
  EXPECT_LT(text.size(), 20'000u);
}

TEST_F(CallPlugin, TheChildGetsNoDescriptorOfThePlayerBeyondItsPipes) {
  // Opened the way a library might: without close-on-exec.
  const int inherited = ::open("/dev/urandom", O_RDONLY);
  ASSERT_GE(inherited, 0);
  set_behaviour("fds");
  // The descriptor stays open across the call, when the child could inherit it, and is closed
  // before the first assertion that may leave the test.
  auto r = info();
  ::close(inherited);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fixtures::bytes_of((addon_dir / "fds.txt").string()), "");
}

TEST_F(CallPlugin, ErrorOutputLinesAreLoggedAtTheirLevel) {
  // The expected line is at INFO, so a capture from WARN upwards would miss it.
  capture_log(log::Level::Info);
  auto r = info();
  ASSERT_TRUE(r);
  // Error output is read apart from the answer, so its lines may arrive after the call has
  // returned; hence the wait.
  EXPECT_TRUE(testing::eventually([] { return log::captured().find("[INFO] dodatek: prośba info") != std::string::npos; }));
}

TEST_F(CallPlugin, ARequestThatCannotBeWrittenStartsNothing) {
  // The byte 0xFF occurs in no valid UTF-8 text, so the path cannot be put into the JSON request.
  auto r = call_plugin(addon_dir / "bands", InfoRequest{dir / "\xff"}, nullptr, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "path contains invalid UTF-8 characters");
  // No pid file means no child ran: the request is built before the program is started.
  EXPECT_FALSE(fs::exists(addon_dir / "pid"));
  // Here the request is fine and the start itself fails; the system's own reason is passed on in
  // the message.
  auto missing = call_plugin(dir / "no-such-program", InfoRequest{dir}, nullptr, {});
  EXPECT_EQ(missing.error(), "nie mogę uruchomić dodatku: No such file or directory");
}

TEST_F(CallPlugin, CancelReachesTheAddonAndItsAnswerStands) {
  set_behaviour("slow");
  auto slot = std::make_shared<CancelSlot>();
  // Counted in the phase callback and read by the cancelling thread, hence atomic.
  std::atomic<int> phases{0};
  // call_plugin blocks its caller, so the cancel has to come from another thread. Waiting for
  // three phases puts it in the middle of the work.
  std::thread canceller([&] {
    testing::eventually([&] { return phases.load() >= 3; });
    cancel_plugin_call(*slot);
  });
  auto r = call_plugin(addon_dir / "bands", SplitRequest{dir, "k", "a"}, slot,
                       [&](std::string p, std::uint64_t, std::uint64_t) {
                         EXPECT_EQ(p, "separate");
                         ++phases;
                       });
  // Joined before the first ASSERT: leaving the test with a joinable std::thread would terminate
  // the whole process.
  canceller.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "analiza przerwana");
  // The newline in front shows that "cancel" came as a line of its own after the request.
  EXPECT_NE(received().find("\ncancel\n"), std::string::npos);
  EXPECT_TRUE(process_gone(addon_pid()));
  // input belongs to the slot's mutex. It must be empty once the call is over, so that a late
  // cancel has no finished conversation to write to.
  std::lock_guard lock(slot->mutex);
  EXPECT_FALSE(slot->input);  // the slot is empty again
}

TEST_F(CallPlugin, ACancelledSlotSendsCancelRightAfterTheRequest) {
  set_behaviour("slow");
  auto slot = std::make_shared<CancelSlot>();
  // Cancelled before any call exists. The slot has to remember it, or a cancel that comes just
  // before the child starts would be lost.
  cancel_plugin_call(*slot);
  auto r = call_plugin(addon_dir / "bands", MergeRequest{dir, "k", "a"}, slot, {});
  EXPECT_EQ(r.error(), "analiza przerwana");
  EXPECT_EQ(received(), R"({"op":"merge","cache_dir":")" + dir.string() + R"(","key":"k","id":"a"})" "\ncancel\n");
}

TEST_F(CallPlugin, AChildThatIgnoresCancelIsEndedAfterTheGracePeriod) {
  // Silent, deaf to SIGTERM too, or writing error output without end: each ends in bounded time.
  for (const char* behaviour : {"hang", "hang-hard", "stderr-endless"}) {
    forget_addon_run();
    set_behaviour(behaviour);
    auto slot = std::make_shared<CancelSlot>();
    // Cancels only once the add-on has left its received.txt, so each behaviour is met in a
    // running child and not during its start.
    std::thread canceller([&] {
      testing::eventually([&] { return fs::exists(addon_dir / "received.txt"); });
      cancel_plugin_call(*slot);
    });
    CallLimits limits;
    // Short grace to keep the test quick. "hang" gives way to SIGTERM, while "hang-hard" outlasts
    // it and needs SIGKILL, as the signal in the expected message shows.
    limits.grace = std::chrono::milliseconds(200);
    auto r = call_plugin(addon_dir / "bands", SplitRequest{dir, "k", "a"}, slot, {}, limits);
    canceller.join();
    ASSERT_FALSE(r) << behaviour;
    // The player ended it after the user's cancel: no advice to reinstall.
    EXPECT_EQ(r.error(), std::string("analiza anulowana: dodatek nie przerwał pracy sam, więc odtwarzacz go zakończył (signal: ") +
                             (std::string(behaviour) == "hang-hard" ? "9 (SIGKILL)" : "15 (SIGTERM)") + ")");
    EXPECT_TRUE(process_gone(addon_pid())) << behaviour;
    EXPECT_TRUE(testing::child_processes().empty()) << behaviour;
  }
}

TEST_F(CallPlugin, TheProbesChildIsEndedAtItsEndInstant) {
  set_behaviour("hang-hard");
  CallLimits limits;
  limits.grace = std::chrono::milliseconds(100);
  // An instant on the steady clock, not a duration, so time already spent counts and changes to
  // the wall clock do not shift it.
  limits.end_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  auto r = info(limits);
  ASSERT_FALSE(r);
  // It ignores SIGTERM, so only SIGKILL ended it; the result names the missed deadline.
  EXPECT_EQ(r.error(), kNoAnswerInTime);
  EXPECT_TRUE(testing::no_child_left());
}

TEST_F(CallPlugin, EndingEveryChildAtExit) {
  set_behaviour("hang-hard");
  // The call has neither a slot nor an end instant, so it can return only because the child is
  // ended from outside.
  std::thread call([&] { (void)info(); });
  // Without a running child, end_child_processes would find nothing to end, and the join below
  // would wait for a call that never returns.
  ASSERT_TRUE(testing::eventually([&] { return addon_pid() > 0; }));
  platform::end_child_processes();
  call.join();
  EXPECT_TRUE(process_gone(addon_pid()));
}

}  // namespace
}  // namespace nuvra::deconstruct
