// The add-on's request lines and event lines.
#include <gtest/gtest.h>

#include "deconstruct/plugin/protocol.h"

namespace nuvra::deconstruct {
namespace {

// Request lines are compared as text, not as parsed JSON, so a changed key order or an added space
// fails here even though the JSON would mean the same. The expected lines hold no line terminator.
TEST(PluginProtocol, RequestLinesByteForByte) {
  struct Case {
    PluginRequest request;
    std::string line;
  };
  const std::vector<Case> cases = {
      {InfoRequest{"/d/deconstruct"}, R"({"op":"info","data_dir":"/d/deconstruct"})"},
      {AnalyzeRequest{"/d", "/c", "0123456789abcdef01234567", "/m/Łąka \"x\"\\y.flac", "/c/.input-00000000000000ff.f32", 44100},
       R"({"op":"analyze","data_dir":"/d","cache_dir":"/c","key":"0123456789abcdef01234567",)"
       R"("source":"/m/Łąka \"x\"\\y.flac","input":"/c/.input-00000000000000ff.f32","sample_rate":44100})"},
      {SplitRequest{"/c", "k", "drums"}, R"({"op":"split","cache_dir":"/c","key":"k","id":"drums"})"},
      {MergeRequest{"/c", "k", "drums"}, R"({"op":"merge","cache_dir":"/c","key":"k","id":"drums"})"},
      {AnalyzeRequest{"/d", "/c", "k", "/m/\x01\xff.flac", "/c/i", 1}, 
       "{\"op\":\"analyze\",\"data_dir\":\"/d\",\"cache_dir\":\"/c\",\"key\":\"k\",\"source\":\"/m/\\u0001\xEF\xBF\xBD.flac\",\"input\":\"/c/i\",\"sample_rate\":1}"},
  };
  for (const auto& c : cases) {
    auto line = request_line(c.request);
    // Stops the test on an error, because the next line dereferences the result.
    ASSERT_TRUE(line) << line.error();
    EXPECT_EQ(*line, c.line);
  }
  // Unlike the source above, a data folder with an invalid byte is not repaired: the whole request
  // fails with an error.
  auto bad = request_line(InfoRequest{"/d/\xff"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "path contains invalid UTF-8 characters");
}

TEST(PluginProtocol, EventLinesReadOrRefused) {
  // Shared by the object and the array form of "done". It has no value for the last member of
  // Analysis, which is expected to read as an empty string.
  const std::string analysis = R"({"engine":"e","path":"p","sample_rate":48000,"frames":5,"stems":[],"created":1,"bytes":2})";
  struct Case {
    std::string line;
    // Empty means that the line must be refused.
    std::optional<Event> event;
  };
  // Counts are plain unsigned 64-bit integers: 18446744073709551615 is read, one more is refused,
  // and so are -1, 1.5, 1e2 and even -0, also when nested in an analysis. Unknown keys are skipped
  // whatever they hold, so "extra":-0 passes, but a repeated known key is refused. The array form
  // needs its exact length. Spaces, tabs and a carriage return around the value are accepted; a
  // byte order mark or a second value is not.
  const std::vector<Case> cases = {
      {R"({"event":"info","engine":"e","supported":true,"missing_bytes":7})", Info{"e", true, 7}},
      {R"({"engine":"e","supported":false,"missing_bytes":0,"event":"info"})", Info{"e", false, 0}},
      {R"(  {"event":"phase","phase":"model","done":1,"total":18446744073709551615,"x":[1]}  )", PhaseEvent{"model", 1, 18446744073709551615u}},
      {"\t[\"phase\",\"separate\",3,4]\r", PhaseEvent{"separate", 3, 4}},
      {R"({"event":"done","analysis":)" + analysis + "}", DoneEvent{Analysis{"e", "p", 48000, 5, {}, 1, 2, ""}}},
      {R"(["done",)" + analysis + "]", DoneEvent{Analysis{"e", "p", 48000, 5, {}, 1, 2, ""}}},
      {R"({"event":"error","message":"brak modelu"})", ErrorEvent{"brak modelu"}},
      {R"(["error","brak modelu"])", ErrorEvent{"brak modelu"}},
      {"", std::nullopt},
      {"plain text", std::nullopt},
      {R"(["phase","x",1])", std::nullopt},
      {R"(["phase","x",1,2,3])", std::nullopt},
      {R"({"event":"nope"})", std::nullopt},
      {R"({"event":"info","engine":"e","supported":true})", std::nullopt},
      {R"({"event":"info","engine":"e","supported":true,"missing_bytes":1,"engine":"f"})", std::nullopt},
      {R"({"event":"phase","phase":"x","done":-1,"total":0})", std::nullopt},
      {R"({"event":"phase","phase":"x","done":1.5,"total":0})", std::nullopt},
      {R"({"event":"phase","phase":"x","done":-0,"total":0})", std::nullopt},
      {R"(["phase","x",0,-0])", std::nullopt},
      {R"({"event":"info","engine":"e","supported":true,"missing_bytes":-0})", std::nullopt},
      {R"({"event":"done","analysis":{"engine":"e","path":"p","sample_rate":48000,"frames":-0,"stems":[],"created":1,"bytes":2}})", std::nullopt},
      {R"(["done",["e","p",48000,5,[["a","bass",null,-0]],1,2]])", std::nullopt},
      {R"({"event":"phase","phase":"x","done":0,"total":0,"extra":-0})", PhaseEvent{"x", 0, 0}},
      {R"({"event":"phase","phase":"x","done":1e2,"total":0})", std::nullopt},
      {R"({"event":"phase","phase":"x","done":18446744073709551616,"total":0})", std::nullopt},
      {R"({"event":"phase","phase":7,"done":1,"total":0})", std::nullopt},
      {R"({"event":"info","engine":"e","supported":"yes","missing_bytes":1})", std::nullopt},
      {R"({"event":"done","analysis":{"engine":"e"}})", std::nullopt},
      {R"({"event":"error","message":"a"} {"event":"error","message":"b"})", std::nullopt},
      {R"({"event":"error"})", std::nullopt},
      {R"(["nope",1])", std::nullopt},
      {"\xEF\xBB\xBF" R"({"event":"error","message":"a"})", std::nullopt},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the printed line tells which one
  // failed.
  for (const auto& c : cases) EXPECT_EQ(parse_event(c.line), c.event) << c.line;
}

}  // namespace
}  // namespace nuvra::deconstruct
