#include <gtest/gtest.h>

#include "app/core/app.h"
#include "fixtures.h"
#include "platform/fake/fake_framework.h"
#include "playlist/add_files.h"
#include "playlist/playlist.h"
#include "playlist/probe/install_file_prober.h"

namespace nuvra {
namespace {

// The real decoder probe and tag caption behind adding files.
TEST(FileProber, AddsRealFilesWithLengthAndCaption) {
  fixtures::TempDir dir;
  const std::string tagged = dir.file("tagged.flac");
  const std::string plain = dir.file("Plain Song.wav");
  ASSERT_TRUE(fixtures::run("sox -n -r 44100 -c 2 " + fixtures::shell_word(plain) + " trim 0 2"));
  ASSERT_TRUE(fixtures::run("ffmpeg -loglevel error -y -i " + fixtures::shell_word(plain) +
                            " -metadata artist=' Zespół ' -metadata title='Piosenka' " +
                            fixtures::shell_word(tagged)));
  const std::string text = dir.file("notes.mp3");
  ASSERT_TRUE(fixtures::run("echo hello > " + fixtures::shell_word(text)));

  platform::FakeFramework fw;
  App app(fw);
  app.manage(std::make_shared<Playlist>());
  install_file_prober(app);
  auto s = playlist_add_job(app, {tagged, plain, text});
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_EQ(s.entries[0].title, "Zespół \u2014 Piosenka");
  EXPECT_NEAR(s.entries[0].duration, 2.0, 0.01);
  EXPECT_EQ(s.entries[1].title, "Plain Song");
  EXPECT_EQ(s.entries[1].source, EntrySource::Local);
  ASSERT_FALSE(fw.emitted().empty());
  EXPECT_EQ(fw.emitted()[0].event, "playlist:rejected");
  EXPECT_EQ(fw.emitted()[0].payload, "1");
}

}  // namespace
}  // namespace nuvra
