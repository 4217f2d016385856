// What the clip cutter and the tag reader take from an opened track: each packet's bytes and
// length in source frames, and the container's and stream's metadata.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/decode/file_track.h"
#include "audio/decode/opened_track.h"
#include "fixtures.h"
#include "http_server.h"

namespace nuvra::audio {
namespace {

using namespace testing;

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string bare_mp3() {
  // No ID3 tag and no Xing frame: the file is nothing but audio frames.
  return fixture("bare.mp3", "ffmpeg -v error -y -i '" + sine_wav() +
                                 "' -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 {out}");
}

struct PacketCase {
  const char* name;
  std::string (*make)();
  uint64_t frames_each;    // every packet but the last has this length
  bool lengths_add_up;     // the lengths sum to the track's total_frames
};

class Packets : public ::testing::TestWithParam<PacketCase> {};

// The packets, one after the other, are the file's bytes from the first frame to the end, each
// starting where the one before ended.
TEST_P(Packets, AreTheFilesFramesInOrderWithTheirLengths) {
  const PacketCase& c = GetParam();
  const std::vector<uint8_t> file = read_bytes(c.make());
  auto track = open_track(c.make());
  ASSERT_TRUE(track.ok()) << track.error();
  std::vector<uint8_t> joined;
  std::vector<uint64_t> lengths;
  uint64_t expected_position = 0;
  while ((*track)->read_packet() == OpenedTrack::Read::Packet) {
    EXPECT_EQ((*track)->packet_position(), expected_position) << "packet " << lengths.size();
    const auto data = (*track)->packet_data();
    ASSERT_FALSE(data.empty());
    joined.insert(joined.end(), data.begin(), data.end());
    lengths.push_back((*track)->packet_duration());
    expected_position += lengths.back();
  }
  ASSERT_GT(lengths.size(), 2u);
  for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], c.frames_each) << "packet " << i;
  EXPECT_GT(lengths.back(), 0u);
  if (c.lengths_add_up) {
    EXPECT_EQ(expected_position, (*track)->info().total_frames);
  }
  ASSERT_LE(joined.size(), file.size());
  EXPECT_TRUE(std::equal(joined.begin(), joined.end(), file.end() - static_cast<std::ptrdiff_t>(joined.size())))
      << "packet bytes are not the file's frames";
}

INSTANTIATE_TEST_SUITE_P(Containers, Packets,
                         ::testing::Values(PacketCase{"flac", sine_flac, 4096, true},
                                           PacketCase{"mp3", bare_mp3, 1152, false},
                                           PacketCase{"mp3_tagged", sine_mp3, 1152, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Metadata, ContainerFirstThenTheStream) {
  const std::string mka =
      fixture("tagged.mka", "ffmpeg -v error -y -i '" + sine_wav() +
                                "' -metadata ALBUM=Whole -metadata:s:a:0 TITLE=Stream -metadata ARTIST=Band {out}");
  auto track = open_track(mka);
  ASSERT_TRUE(track.ok()) << track.error();
  const Pairs pairs = (*track)->metadata();
  auto at = [&](const std::string& name, const std::string& value) {
    return std::find(pairs.begin(), pairs.end(), std::pair(name, value)) - pairs.begin();
  };
  const auto album = at("ALBUM", "Whole"), artist = at("ARTIST", "Band"), title = at("title", "Stream");
  ASSERT_LT(title, static_cast<std::ptrdiff_t>(pairs.size())) << "stream tag missing";
  EXPECT_LT(album, title);
  EXPECT_LT(artist, title);
  EXPECT_EQ(container_metadata(mka, "mka"), pairs);
}

TEST(Metadata, NothingForWhatCannotBeOpenedOrProbed) {
  EXPECT_EQ(container_metadata((fixture_dir() / "missing.mka").string(), "mka"), std::nullopt);
  const std::string text = fixture("text.webm", "printf 'not a container at all' > {out}");
  EXPECT_EQ(container_metadata(text, "webm"), std::nullopt);
}

// A stream's address handed to a file reader is a (missing) file name, never a request.
TEST(FileTrack, AddressTextIsNeverRequested) {
  const std::string body = [] {
    auto b = read_bytes(sine_flac());
    return std::string(b.begin(), b.end());
  }();
  TestHttpServer server([&](const HttpRequest& req, size_t) { return TestHttpServer::ranged(req, body); });
  EXPECT_EQ(container_metadata(server.url("/a.flac"), "flac"), std::nullopt);
  EXPECT_FALSE(open_file_track(server.url("/a.flac")).ok());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(open_track(server.url("/a.flac")).ok());  // the server does answer
}

}  // namespace
}  // namespace nuvra::audio
