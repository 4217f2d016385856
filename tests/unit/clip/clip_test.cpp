/*
 * Cuts time ranges out of generated FLAC and MP3 files, checks the clips down to their bytes, then
 * checks how a clip is named and put into the playlist. Sources and decoded comparisons come from
 * running sox, ffmpeg and ffprobe, so these have to be installed. The packet opener is handed in
 * by the tests: the parameterised ones run over two readers, and some queue tests wrap it to
 * change the playlist while a cut is under way. Each test has its own temporary folder, so clip
 * numbers never carry over from one test to another.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/core/app.h"
#include "clip/clip_file.h"
#include "clip/cut_clip.h"
#include "clip/track_packets.h"
#include "common/path_text.h"
#include "ffmpeg_packets.h"
#include "fixtures.h"
#include "platform/fake/fake_framework.h"
#include "playlist/clip_cutter.h"
#include "playlist/playlist.h"

using namespace nuvra;
using fixtures::shell_word;

namespace {

// 30 s of stereo noise at 44.1 kHz, FLAC with 4,096-sample frames (sox's default block size).
std::string make_flac(const fixtures::TempDir& dir, const std::string& name) {
  const std::string flac = dir.file(name);
  EXPECT_TRUE(fixtures::run("sox -n -r 44100 -b 16 -c 2 " + shell_word(flac) + " synth 30 whitenoise vol 0.5"));
  return flac;
}

std::string make_mp3(const fixtures::TempDir& dir, const std::string& name) {
  const std::string mp3 = dir.file(name);
  EXPECT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=f=440:d=8 -c:a libmp3lame -b:a 128k "
                            "-metadata title=Src -y " + shell_word(mp3)));
  return mp3;
}

// Decodes to headerless stereo 16-bit samples, so sample n starts at byte 4n and a clip can be
// compared with a slice of its source.
std::string decoded_s16(const std::string& path) {
  return fixtures::output_of("ffmpeg -v error -i " + shell_word(path) + " -f s16le -ac 2 -");
}

// Reads the 36-bit sample count of STREAMINFO, which sits at fixed offsets because that block
// comes first: the low half of byte 21 holds the top 4 bits, bytes 22 to 25 the rest. The file
// must have at least 26 bytes.
uint64_t total_samples(const std::string& flac) {
  std::string b = fixtures::bytes_of(flac);
  // Goes through unsigned char because a negative char would set all the high bits when widened.
  auto u = [&](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(b[i])); };
  return ((u(21) & 0x0F) << 32) | (u(22) << 24) | (u(23) << 16) | (u(24) << 8) | u(25);
}

const ClipPacketOpener kOpen = testing_clip::open_packets;

// The cuts below run with the test's own reader of the framework and with the program's reader
// over the decoder's opened track, which must hand over the same packets.
struct Opener {
  const char* name;
  ClipPacketOpener open;
};

class CutFileWith : public ::testing::TestWithParam<Opener> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Readers, CutFileWith,
                         ::testing::Values(Opener{"framework", kOpen}, Opener{"track", open_track_packets}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole frames are copied, so the clip may begin a little early and end a little late. 10 s is
// sample 441,000, inside frame 107 (from 438,272); 20 s is sample 882,000, inside frame 215 (from
// 880,640). That makes 109 frames or 446,464 samples.
TEST_P(CutFileWith, FlacTenToTwentySecondsIsBitExact) {
  fixtures::TempDir dir;
  const std::string src = make_flac(dir, "Song.flac");
  auto clip = cut_file(src, 10.0, 20.0, GetParam().open);
  ASSERT_TRUE(clip.ok()) << clip.error();
  EXPECT_EQ(*clip, dir.file("Song_1.flac"));

  const std::string bytes = fixtures::bytes_of(*clip);
  ASSERT_GT(bytes.size(), 42u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("fLaC\x80\x00\x00\x22", 8));
  // The MD5 field covers all the decoded audio, so the source's value would not match a clip;
  // zeros mean that it is unknown.
  EXPECT_EQ(bytes.substr(26, 16), std::string(16, '\0'));
  EXPECT_EQ(total_samples(*clip), 109u * 4096u);  // frames 107 to 215
  const std::string source = fixtures::bytes_of(src);
  // Stops before byte 21, whose low half belongs to the sample count and may differ.
  EXPECT_EQ(bytes.substr(8, 13), source.substr(8, 13));  // rate, channels, sizes kept

  const std::string all = decoded_s16(src), cut = decoded_s16(*clip);
  const size_t frame_bytes = 4;  // stereo 16-bit
  ASSERT_EQ(cut.size(), 446464u * frame_bytes);
  EXPECT_TRUE(cut == all.substr(438272u * frame_bytes, cut.size())) << "decoded samples differ";
}

TEST_P(CutFileWith, Mp3ClipIsBareFramesThatDecodeCleanly) {
  fixtures::TempDir dir;
  const std::string src = make_mp3(dir, "Track.MP3");
  auto clip = cut_file(src, 2.0, 5.0, GetParam().open);
  ASSERT_TRUE(clip.ok()) << clip.error();
  EXPECT_EQ(*clip, dir.file("Track_1.MP3"));
  const std::string bytes = fixtures::bytes_of(*clip);
  ASSERT_GT(bytes.size(), 2u);
  // An MPEG audio frame opens with the sync byte 0xFF, an ID3v2 tag with the letter I.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);  // no ID3 tag carried over
  EXPECT_EQ(fixtures::output_of("ffmpeg -v error -i " + shell_word(*clip) + " -f null - 2>&1"), "");
  const double seconds = std::stod(fixtures::output_of(
      "ffprobe -v error -show_entries format=duration -of csv=p=0 " + shell_word(*clip)));
  // Frame borders can add part of a frame at either end; a frame is 1,152 samples, about 26 ms at
  // 44.1 kHz.
  EXPECT_NEAR(seconds, 3.0, 0.1);
}

TEST_P(CutFileWith, RangeEdges) {
  fixtures::TempDir dir;
  const std::string src = make_flac(dir, "a.flac");
  auto whole = cut_file(src, -5.0, 1e9, GetParam().open);  // clamped to the track
  ASSERT_TRUE(whole.ok());
  // The last frame is short: 322 full frames make 1,318,912 samples and 4,088 remain, so counting
  // frames times 4,096 would give too many.
  EXPECT_EQ(total_samples(*whole), 30u * 44100u);

  auto after = cut_file(src, 31.0, 40.0, GetParam().open);
  EXPECT_EQ(after.error(), "w tym zakresie nie ma żadnej ramki do przepisania");
  // The first cut took a_1.flac, so this is the name the failed one would have used.
  EXPECT_FALSE(std::filesystem::exists(dir.file("a_2.flac")));  // nothing left behind
}

// An empty range (5 to 5) is refused like a reversed one (6 to 5), and the final count of folder
// entries shows that no refusal left a file.
TEST(CutFile, RefusalsBeforeAnyFileIsMade) {
  fixtures::TempDir dir;
  const std::string flac = make_flac(dir, "b.flac");
  std::ofstream(dir.file("c.ogg")) << "x";
  std::ofstream(dir.file("fake.flac")) << "not a flac at all, but long enough to probe maybe";
  struct Case {
    std::string path;
    double start, end;
    std::string error;
  } cases[] = {
      {dir.file("c.ogg"), 0, 1, "wycinanie działa na razie dla plików FLAC i MP3, a nie dla „ogg”"},
      {dir.file("noext"), 0, 1, "wycinanie działa na razie dla plików FLAC i MP3, a nie dla „”"},
      {flac, 5, 5, "koniec fragmentu wypada przed jego początkiem"},
      {flac, 6, 5, "koniec fragmentu wypada przed jego początkiem"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_file(c.path, c.start, c.end, kOpen).error(), c.error) << c.path;
  EXPECT_TRUE(cut_file(dir.file("missing.flac"), 0, 1, kOpen).error().starts_with("nie mogę otworzyć źródła: "));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // b.flac, c.ogg, fake.flac
}

TEST(TrackPackets, OpenFailuresSayWhetherTheFileOrItsFormatFailed) {
  fixtures::TempDir dir;
  std::ofstream(dir.file("fake.flac")) << "not a flac at all, but long enough to probe maybe";
  struct Case {
    std::string path, prefix;
  } cases[] = {
      {dir.file("missing.flac"), "nie mogę otworzyć źródła: "},
      {dir.file("fake.flac"), "nieznany format źródła: "},
  };
  for (const auto& c : cases) {
    auto r = open_track_packets(c.path, "flac");
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_TRUE(r.error().starts_with(c.prefix)) << r.error();
  }
  EXPECT_TRUE(cut_file(dir.file("fake.flac"), 0, 1, open_track_packets).error().starts_with("nieznany format źródła: "));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no clip file made
}

// The first free number is taken: _1 is a file and _2 a link, so the clip becomes _3. The caller
// gets an open descriptor and has to close it.
TEST(ClipFile, ExistingFilesAreNeverOverwritten) {
  fixtures::TempDir dir;
  std::ofstream(dir.file("Song_1.flac")) << "keep";
  // A check that follows links would call this name free, and creating a file through the link
  // would make its target.
  std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("Song_2.flac"));  // dangling
  auto f = create_clip_file(dir.file("Song.flac"));
  ASSERT_TRUE(f.ok());
  ::close(f->fd);
  EXPECT_EQ(f->path, dir.file("Song_3.flac"));
  EXPECT_EQ(fixtures::bytes_of(dir.file("Song_1.flac")), "keep");
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
  EXPECT_EQ(create_clip_file("Song.flac").error(), "plik nie ma katalogu");
  EXPECT_EQ(create_clip_file(dir.file("Song")).error(), "plik nie ma rozszerzenia");
  EXPECT_EQ(create_clip_file(dir.file("bad\xff.flac")).error(), "nie rozumiem nazwy pliku");
}

// The source's path is the queue's text of a name that is not UTF-8: the clip is cut from that file
// and made beside it under the same bytes, and its own path comes back as text.
TEST(CutFile, ANameThatIsNotUtf8IsCutBesideItsSource) {
  fixtures::TempDir dir;
  const std::string raw = make_flac(dir, "caf\xE9.flac");
  auto clip = cut_file(path_to_text(raw), 10.0, 12.0, open_track_packets);
  ASSERT_TRUE(clip.ok()) << clip.error();
  EXPECT_EQ(*clip, path_to_text(dir.file("caf\xE9_1.flac")));
  EXPECT_GT(std::filesystem::file_size(dir.file("caf\xE9_1.flac")), 42u);
}

class CutClip : public ::testing::Test {
 protected:
  void SetUp() override {
    app.manage(std::make_shared<Playlist>());
    src = make_flac(dir, "Song.flac");
  }
  Playlist& queue() { return app.state<Playlist>(); }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (auto& e : queue().snapshot().entries) out.push_back(std::filesystem::path(e.path).filename().string());
    return out;
  }
  Entry local(const std::string& path) { return {path, "t", 1, EntrySource::Local}; }

  fixtures::TempDir dir;
  // Declared before app, which is built on it: members are made in this order and destroyed in
  // reverse.
  platform::FakeFramework fw;
  App app{fw};
  std::string src;
};

// The source is entry 3. The first clip goes to index 4; the second passes over Song_1 to index 5,
// so clips of one source stay in the order they were cut.
TEST_F(CutClip, InsertsAfterTheSourceAndItsEarlierClips) {
  queue().replace({local(dir.file("a.flac")), local(dir.file("b.flac")), local(dir.file("c.flac")), local(src),
                   local(dir.file("z.flac"))},
                  3);
  auto first = cut_clip(app, 1, 2, kOpen);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->current, 3u);
  auto second = cut_clip(app, 3, 4, kOpen);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(paths(), (std::vector<std::string>{"a.flac", "b.flac", "c.flac", "Song.flac", "Song_1.flac",
                                               "Song_2.flac", "z.flac"}));
  const Entry clip = queue().snapshot().entries[5];
  EXPECT_EQ(clip.title, "Song_2");
  EXPECT_EQ(clip.source, EntrySource::Local);
  // 3 s falls in frame 32 and 4 s in frame 43, so 12 frames are kept: 49,152 samples, about 1.11
  // s, against the 1.19 s computed here.
  EXPECT_NEAR(clip.duration, 2 * 4096 / 44100.0 + 1.0, 0.1);
  bool changed = false;
  for (auto& e : fw.emitted()) changed |= e.event == "playlist:changed";
  EXPECT_TRUE(changed);
}

TEST_F(CutClip, InstalledCutterReadsThroughTheGivenOpener) {
  install_clip_cutter(app, open_track_packets);
  queue().replace({local(src)}, 0);
  auto r = app.port<ClipCutter>().cut(app, 10, 20);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(paths(), (std::vector<std::string>{"Song.flac", "Song_1.flac"}));
  EXPECT_EQ(total_samples(dir.file("Song_1.flac")), 109u * 4096u);
}

// The opener runs after the current entry was read and before the clip is inserted, so replacing
// the queue inside it acts as an edit during the cut. The insertion index is fixed beforehand: the
// source was entry 1, so the clip goes to 2, behind x.flac, although Song.flac is entry 0 by then.
TEST_F(CutClip, QueueChangedMeanwhile) {
  queue().replace({local(dir.file("a.flac")), local(src)}, 1);
  // Between the two queue locks the queue shrinks: the insertion point is clamped to its end.
  ClipPacketOpener edit_then_open = [&](const std::string& p, const std::string& e) {
    queue().replace({local(src), local(dir.file("x.flac"))}, 1);
    return kOpen(p, e);
  };
  auto r = cut_clip(app, 1, 2, edit_then_open);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(paths(), (std::vector<std::string>{"Song.flac", "x.flac", "Song_1.flac"}));
  EXPECT_EQ(r->current, 1u);

  ClipPacketOpener empty_then_open = [&](const std::string& p, const std::string& e) {
    queue().replace({}, std::nullopt);
    return kOpen(p, e);
  };
  queue().replace({local(src)}, 0);
  r = cut_clip(app, 1, 2, empty_then_open);
  ASSERT_TRUE(r.ok()) << r.error();
  // Song_1.flac is still on disk from the cut above, hence number 2. The index was 1 and drops to
  // 0 in the emptied queue, and the clip does not become current.
  EXPECT_EQ(paths(), (std::vector<std::string>{"Song_2.flac"}));
  EXPECT_EQ(r->current, std::nullopt);

  // Entries were added meanwhile so that the clip lands before the current entry: it moves by one.
  queue().replace({local(dir.file("a.flac")), local(dir.file("b.flac")), local(src)}, 2);
  ClipPacketOpener grow = [&](const std::string& p, const std::string& e) {
    queue().replace({local(src), local(dir.file("a.flac")), local(dir.file("b.flac")), local(dir.file("c.flac"))}, 3);
    return kOpen(p, e);
  };
  r = cut_clip(app, 1, 2, grow);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(paths(), (std::vector<std::string>{"Song.flac", "a.flac", "b.flac", "Song_3.flac", "c.flac"}));
  // The source was entry 2, so the clip goes to 3, where c.flac was current; c.flac stays current
  // by moving to 4.
  EXPECT_EQ(r->current, 4u);
}

TEST_F(CutClip, FailuresLeaveTheQueueAlone) {
  EXPECT_EQ(cut_clip(app, 0, 1, kOpen).error(), "nie ma czego ciąć — żaden utwór nie jest wczytany");
  queue().replace({{"http://radio.invalid/a#live", "r", 0, EntrySource::Stream}}, 0);
  EXPECT_EQ(cut_clip(app, 0, 1, kOpen).error(), "ciąć można tylko pliki z dysku");
  queue().replace({local(src)}, 0);
  const auto before = queue().snapshot();
  EXPECT_EQ(cut_clip(app, 2, 1, kOpen).error(), "koniec fragmentu wypada przed jego początkiem");
  // Compares the whole snapshot, so neither the entries nor the current index may change.
  EXPECT_EQ(queue().snapshot(), before);
}
