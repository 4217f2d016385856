// The analysis cache: keys, complete and damaged entries, folder sizes, removal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <fstream>

#include "deconstruct/cache/analysis_cache.h"
#include "fixtures.h"

namespace nuvra::deconstruct {
namespace {

// The temporary stream is destroyed at the end of its statement, so the bytes are flushed and the
// file closed before put returns. A file that already exists is truncated, which lets a test
// rewrite it with a new length.
void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// The closing brace is left off so that a case can append "}" or further keys. The numbers agree
// with each other: 3 frames of 4 bytes make 12 bytes a stem, and two stems make the 24 in "bytes".
const char* kMeta =
    R"({"engine":"e","path":"/m/a.flac","sample_rate":44100,"frames":3,)"
    R"("stems":[{"id":"bass","kind":"bass"},{"id":"drums.1","kind":"drums","parent":"drums","hz":120}],)"
    R"("created":1,"bytes":24)";

// Changes one input of the key at a time and expects another key; the same file and engine must
// give the same key again, or a stored entry would never be found.
TEST(AnalysisCache, KeyFollowsFileStateAndEngine) {
  fixtures::TempDir t;
  const auto f = t.file("a.flac");
  put(f, "12345");
  auto a = cache_key(f, "x");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size(), 24u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(cache_key(f, "x"), a);
  EXPECT_NE(cache_key(f, "y"), a);
  // The length goes from 5 to 6 bytes, so the key has to change even if both writes fall on the
  // same timestamp.
  put(f, "123456");
  EXPECT_NE(cache_key(f, "x"), a);
  EXPECT_FALSE(cache_key(t.file("missing.flac"), "x"));
  // Before 1970: no key.
  timeval times[2] = {{-100, 0}, {-100, 0}};
  // The file still exists and can be read, so the refusal below comes from its modification time
  // of -100 s alone.
  ASSERT_EQ(::utimes(f.c_str(), times), 0);
  EXPECT_FALSE(cache_key(f, "x"));
}

// Builds the expected key with command-line tools instead of the code under test. Entries are
// filed under this digest, so any change to the text or the cut would leave the stored ones
// unreachable.
TEST(AnalysisCache, KeyIsTheDigestOfTheKeyText) {
  fixtures::TempDir t;
  const auto f = t.file("a.flac");
  put(f, "12345");
  // Modification time is 100 ns after the epoch, which makes the time field a plain "100": the key
  // counts nanoseconds, not seconds.
  timespec times[2] = {{0, 100}, {0, 100}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  // The fields are a format mark, the path, the size in bytes (5 for "12345"), the modification
  // time and the engine, joined by bars.
  const std::string text = "v2|" + f + "|5|100|x";
  // printf '%s' adds no newline that would enter the digest. cut keeps the first 24 hex digits but
  // ends its output with a newline, hence the "\n" added to the key in the comparison.
  const auto want = fixtures::output_of("printf '%s' " + fixtures::shell_word(text) + " | sha256sum | cut -c1-24");
  EXPECT_EQ(*cache_key(f, "x") + "\n", want);
}

// One entry folder and the verdict expected for it. The paths in files are relative to the entry's
// folder, so a generation shows up as a leading folder name.
struct EntryCase {
  const char* name;
  std::string meta;
  std::vector<std::pair<std::string, std::size_t>> files;  // relative path, size
  bool complete;
};

TEST(AnalysisCache, EntryIsCompleteOnlyWhenMetaReadsAndEveryStemHasItsLength) {
  // Closes the JSON object itself, so cases that use it append no brace of their own.
  const std::string two = R"(,"generation":"g2"})";
  // A stem file must have exactly frames × 4 bytes, so 11 and 13 both fail where 12 is due. The
  // empty stem list is complete without files, even with 9 frames, as no stem asks for one.
  // 4294967296 is 2^32, one more than a u32 holds, and 18446744073709551615 frames × 4 no longer
  // fits in 64 bits. The array form lists the same values by position, with an optional generation
  // in eighth place; a stem needs at least id and kind.
  const std::vector<EntryCase> cases = {
      {"plain", std::string(kMeta) + "}", {{"stem-0.pcm", 12}, {"stem-1.pcm", 12}}, true},
      {"generation", std::string(kMeta) + two, {{"g2/stem-0.pcm", 12}, {"g2/stem-1.pcm", 12}}, true},
      {"generation files elsewhere", std::string(kMeta) + two, {{"stem-0.pcm", 12}, {"stem-1.pcm", 12}}, false},
      {"empty generation", std::string(kMeta) + R"(,"generation":""})", {{"stem-0.pcm", 12}, {"stem-1.pcm", 12}}, true},
      {"extra key", std::string(kMeta) + R"(,"x":{"y":[1,2]}})", {{"stem-0.pcm", 12}, {"stem-1.pcm", 12}}, true},
      {"whitespace around", " \t\r\n" + std::string(kMeta) + "}\n ", {{"stem-0.pcm", 12}, {"stem-1.pcm", 12}}, true},
      {"one byte short", std::string(kMeta) + "}", {{"stem-0.pcm", 12}, {"stem-1.pcm", 11}}, false},
      {"one byte long", std::string(kMeta) + "}", {{"stem-0.pcm", 13}, {"stem-1.pcm", 12}}, false},
      {"higher stem missing", std::string(kMeta) + "}", {{"stem-0.pcm", 12}}, false},
      {"fraction", R"({"engine":"e","path":"p","sample_rate":44100,"frames":3,"stems":[{"id":"a","kind":"a","hz":440.5}],"created":1,"bytes":2})", {{"stem-0.pcm", 12}}, false},
      {"negative frames", R"({"engine":"e","path":"p","sample_rate":44100,"frames":-1,"stems":[],"created":1,"bytes":2})", {}, false},
      {"rate above u32", R"({"engine":"e","path":"p","sample_rate":4294967296,"frames":0,"stems":[],"created":1,"bytes":2})", {}, false},
      {"engine twice", R"({"engine":"e","engine":"f","path":"p","sample_rate":1,"frames":0,"stems":[],"created":1,"bytes":2})", {}, false},
      {"trailing text", R"({"engine":"e","path":"p","sample_rate":1,"frames":0,"stems":[],"created":1,"bytes":2} x)", {}, false},
      {"byte-order mark", "\xEF\xBB\xBF" R"({"engine":"e","path":"p","sample_rate":1,"frames":0,"stems":[],"created":1,"bytes":2})", {}, false},
      {"missing key", R"({"engine":"e","path":"p","sample_rate":1,"frames":0,"stems":[],"created":1})", {}, false},
      {"null generation", R"({"engine":"e","path":"p","sample_rate":1,"frames":0,"stems":[],"created":1,"bytes":2,"generation":null})", {}, false},
      {"generation climbs out", R"({"engine":"e","path":"p","sample_rate":1,"frames":0,"stems":[],"created":1,"bytes":2,"generation":".."})", {}, false},
      {"generation with a separator", R"({"engine":"e","path":"p","sample_rate":1,"frames":0,"stems":[],"created":1,"bytes":2,"generation":"a/b"})", {}, false},
      {"empty stem list", R"({"engine":"e","path":"p","sample_rate":1,"frames":9,"stems":[],"created":1,"bytes":2})", {}, true},
      {"array form", R"(["e","p",44100,3,[["a","bass"],["b","drums",null,80]],1,2])", {{"stem-0.pcm", 12}, {"stem-1.pcm", 12}}, true},
      {"array form too long", R"(["e","p",44100,3,[],1,2,"",9])", {}, false},
      {"array stem too short", R"(["e","p",44100,3,[["a"]],1,2])", {{"stem-0.pcm", 12}}, false},
      {"frames overflow", R"({"engine":"e","path":"p","sample_rate":1,"frames":18446744073709551615,"stems":[{"id":"a","kind":"a"}],"created":1,"bytes":2})", {{"stem-0.pcm", 0}}, false},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so stem files of an earlier case cannot complete a later entry.
    fixtures::TempDir t;
    put(t.path() / "k" / "meta.json", c.meta);
    // Zero bytes will do as sound, because the cases differ in file length and not in content.
    for (const auto& [rel, size] : c.files) put(t.path() / "k" / rel, std::string(size, '\0'));
    EXPECT_EQ(read_cache_entry(t.path(), "k").has_value(), c.complete) << c.name;
  }
}

TEST(AnalysisCache, EntryReadsEveryFieldAndWritesParentAndHzOnlyWhenSet) {
  fixtures::TempDir t;
  put(t.path() / "k" / "meta.json", std::string(kMeta) + "}");
  put(t.path() / "k" / "stem-0.pcm", std::string(12, '\0'));
  put(t.path() / "k" / "stem-1.pcm", std::string(12, '\0'));
  auto a = read_cache_entry(t.path(), "k");
  ASSERT_TRUE(a);
  // The second stem is the one to compare, since it sets parent and hz as well as the two required
  // fields.
  EXPECT_EQ(a->stems[1], (StemDef{"drums.1", "drums", "drums", 120}));
  // Compares the whole text, so key order counts too. "bass" gets no parent or hz key, while
  // generation is written as an empty string although the meta file had none.
  EXPECT_EQ(to_json(*a).dump(),
            R"({"engine":"e","path":"/m/a.flac","sample_rate":44100,"frames":3,"stems":[{"id":"bass","kind":"bass"},)"
            R"({"id":"drums.1","kind":"drums","parent":"drums","hz":120}],"created":1,"bytes":24,"generation":""})");
  // An empty generation adds no folder level, and the index is written without padding: 10 gives
  // stem-10.pcm.
  EXPECT_EQ(stem_path("/c", "k", "", 10), fs::path("/c/k/stem-10.pcm"));
  EXPECT_EQ(stem_path("/c", "k", "g1", 0), fs::path("/c/k/g1/stem-0.pcm"));
}

TEST(AnalysisCache, SizeCountsFilesAndLinksButNeverFollowsThem) {
  fixtures::TempDir t;
  EXPECT_EQ(dir_size(t.path() / "missing"), 0u);
  put(t.path() / "root" / "a", std::string(100, 'a'));
  put(t.path() / "root" / "sub" / "b", std::string(50, 'b'));
  put(t.path() / "big" / "c", std::string(100000, 'c'));
  // The link points to a folder of 100,000 bytes outside the root; following it would swamp the
  // 150 bytes that belong there.
  fs::create_directory_symlink(t.path() / "big", t.path() / "root" / "link");
  // A symbolic link's own size is the length of its target path, which varies with the temporary
  // folder and so is measured here. The total is 100 + 50 + that length.
  const auto link_size = fs::read_symlink(t.path() / "root" / "link").native().size();
  EXPECT_EQ(dir_size(t.path() / "root"), 150u + link_size);
}

TEST(AnalysisCache, RemovalOfAnEntryOrTheWholeRoot) {
  fixtures::TempDir t;
  put(t.path() / "c" / "k1" / "meta.json", "{}");
  put(t.path() / "c" / "k2" / "meta.json", "{}");
  // An unknown key is no error and must leave the other entries alone; k1 and k2 are still there
  // for the next steps.
  remove_cache_path(t.path() / "c", std::string("nothing"));
  remove_cache_path(t.path() / "c", std::string("k1"));
  EXPECT_FALSE(fs::exists(t.path() / "c" / "k1"));
  EXPECT_TRUE(fs::exists(t.path() / "c" / "k2"));
  // Without a key the root folder itself goes, not just the entries in it.
  remove_cache_path(t.path() / "c", std::nullopt);
  EXPECT_FALSE(fs::exists(t.path() / "c"));
  remove_cache_path(t.path() / "c", std::nullopt);  // nothing there: nothing happens
}

}  // namespace
}  // namespace nuvra::deconstruct
