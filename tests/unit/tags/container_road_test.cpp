// The container road on real Matroska, WebM, ADTS and CAF files, read through a small reader of the
// decoding framework's metadata made for this test and through the program's reader over the
// decoder's opened track.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "audio/decode/file_track.h"
#include "fixtures.h"
#include "tags/files/container_tags.h"
#include "tags/files/read_tags.h"

using namespace nuvra;
using fixtures::shell_word;

namespace {

// A file that cannot be opened gives nullopt, while one that opens but has no tags gives an empty
// list.
std::optional<ContainerTags> framework_tags(const std::string& path, const std::string& hint) {
  AVFormatContext* fmt = nullptr;
  // The hint, not the content, picks the demuxer. "mka" is no demuxer name, so it is turned into
  // "matroska"; an unknown name makes the lookup return null, and FFmpeg then probes the file
  // itself. After a failed open there is no context left to close.
  if (avformat_open_input(&fmt, path.c_str(), av_find_input_format(hint == "mka" ? "matroska" : hint.c_str()),
                          nullptr) < 0)
    return std::nullopt;
  ContainerTags out;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
  // back in moves on to the next, so this walks the whole dictionary in stored order.
  auto take = [&](AVDictionary* d) {
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX))) out.emplace_back(e->key, e->value);
  };
  take(fmt->metadata);
  // Streams follow the container's own tags, and repeated keys are kept. The WebM case below needs
  // this step, as its GENRE is set on the audio stream.
  for (unsigned i = 0; i < fmt->nb_streams; ++i) take(fmt->streams[i]->metadata);
  avformat_close_input(&fmt);
  return out;
}

// The name becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct Reader {
  const char* name;
  ContainerTagReader read;
};

class ContainerRoad : public ::testing::TestWithParam<Reader> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Readers, ContainerRoad,
                         ::testing::Values(Reader{"framework", framework_tags},
                                           Reader{"track", audio::container_metadata}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ContainerRoad, MatroskaWebmAdtsAndCafFiles) {
  fixtures::TempDir dir;
  const ContainerTagReader& reader = GetParam().read;
  const std::string mka = dir.file("a.MKA"), mkv = dir.file("a.mkv");
  ASSERT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=d=1 -metadata PERFORMER=X -metadata ARTIST='  ' "
                            "-metadata DATE_RELEASED=2019-01-01 -metadata PART_NUMBER=3/12 -f matroska -y " +
                            shell_word(mka)));
  // The same bytes under another extension give no tags at all, so the name decides whether this
  // road is taken. The upper-case MKA above shows that letter case does not matter.
  std::filesystem::copy_file(mka, mkv);
  // PERFORMER supplies the artist because ARTIST is only blanks; 2019-01-01 is cut to its year,
  // and 3/12 keeps its total.
  EXPECT_EQ(read_tags(mka, reader), (Tags{"X", "", "", "2019", "", "3/12"}));
  EXPECT_EQ(read_tags(mkv, reader), Tags{});

  const std::string webm = dir.file("w.webm");
  ASSERT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=d=1 -metadata ALBUM_ARTIST=W -metadata TITLE=Song "
                            "-metadata:s:a:0 GENRE=Jazz -metadata TRACKNUMBER=' 5 ' -y " + shell_word(webm)));
  // ALBUM_ARTIST stands in for the artist that is not there, and ' 5 ' loses its blanks.
  EXPECT_EQ(read_tags(webm, reader), (Tags{"W", "Song", "", "", "Jazz", "5"}));

  const std::string aac = dir.file("b.aac"), caf = dir.file("c.caf");
  // Raw ADTS has no place for tags, so -write_id3v2 puts an ID3v2 tag in front of the audio.
  ASSERT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=d=1 -c:a aac -write_id3v2 1 -metadata artist=A "
                            "-metadata title=T -metadata date=1984 -y " + shell_word(aac)));
  ASSERT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=d=1 -metadata artist=C -metadata album=D -y " +
                            shell_word(caf)));
  EXPECT_EQ(read_tags(aac, reader), (Tags{"A", "T", "", "1984", "", ""}));
  EXPECT_EQ(read_tags(caf, reader), (Tags{"C", "", "D", "", "", ""}));
}

// Container tags are stored bytes, not checked text: whatever is not UTF-8 reads as U+FFFD, so the
// fields can always travel as JSON.
TEST_P(ContainerRoad, InvalidUtf8BecomesReplacementCharacters) {
  fixtures::TempDir dir;
  const ContainerTagReader& reader = GetParam().read;
  // The title literal is split because "\xFFb" would be read as one longer hex escape. FF can
  // never occur in UTF-8, C3 lacks its second byte, and E2 82 is a three-byte character cut short.
  const std::string bad_title = "a\xFF" "b\xC3", bad_artist = "\xE2\x82";
  const std::string meta = "-metadata " + shell_word("TITLE=" + bad_title) + " -metadata " +
                           shell_word("ARTIST=" + bad_artist) + " -metadata " + shell_word("ALBUM=ok\xC5\x82");
  struct Case {
    const char* name;
    const char* options;
  } cases[] = {{"x.mka", "-f matroska"}, {"x.webm", ""}, {"x.aac", "-c:a aac -write_id3v2 1"}, {"x.caf", ""}};
  for (const auto& c : cases) {
    const std::string path = dir.file(c.name);
    ASSERT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=d=1 " + meta + " " + c.options + " -y " +
                              shell_word(path)))
        << c.name;
    const Tags t = read_tags(path, reader);
    EXPECT_EQ(t.title, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD") << c.name;
    EXPECT_EQ(t.artist, "\xEF\xBF\xBD\xEF\xBF\xBD") << c.name;  // one for each byte
    EXPECT_EQ(t.album, "ok\xC5\x82") << c.name;
    EXPECT_NO_THROW((void)to_json(t).dump()) << c.name;
  }
}
