/*
 * Adds real audio files through playlist_add_job and checks the entries and the rejection events
 * that come back. Both tests build the same rig in the same order: files made by sox or ffmpeg in
 * a TempDir, then an App over a FakeFramework, a Playlist given to it, and the prober installed
 * before the first job. Single files are judged in the job's return value, while a folder's files
 * are awaited in the Playlist that the App holds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
  // The spaces around the artist stand inside the quotes, so they reach the tag; the caption
  // expected below has them trimmed.
  ASSERT_TRUE(fixtures::run("ffmpeg -loglevel error -y -i " + fixtures::shell_word(plain) +
                            " -metadata artist=' Zespół ' -metadata title='Piosenka' " +
                            fixtures::shell_word(tagged)));
  const std::string text = dir.file("notes.mp3");
  // One line of text under an audio extension, so its content has to give it away.
  ASSERT_TRUE(fixtures::run("echo hello > " + fixtures::shell_word(text)));

  platform::FakeFramework fw;
  App app(fw);
  app.manage(std::make_shared<Playlist>());
  install_file_prober(app);
  auto s = playlist_add_job(app, {tagged, plain, text});
  // Three paths go in and two entries come out in the order given; the text file is the "1" in the
  // rejected event.
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_EQ(s.entries[0].title, "Zespół \u2014 Piosenka");
  EXPECT_NEAR(s.entries[0].duration, 2.0, 0.01);
  // The WAV was made without tags, so its caption is the file name less its extension.
  EXPECT_EQ(s.entries[1].title, "Plain Song");
  EXPECT_EQ(s.entries[1].source, EntrySource::Local);
  ASSERT_FALSE(fw.emitted().empty());
  EXPECT_EQ(fw.emitted()[0].event, "playlist:rejected");
  EXPECT_EQ(fw.emitted()[0].payload, "1");
}

// A FIFO with an audio name is refused at once wherever it comes from: given as a file it is
// counted as rejected, and a folder search goes on to the files beside it.
TEST(FileProber, AFifoIsRefusedAndTheFilesBesideItArrive) {
  fixtures::TempDir dir;
  const auto folder = dir.path() / "album";
  std::filesystem::create_directory(folder);
  const std::string a = (folder / "a.wav").string(), pipe = (folder / "b.mp3").string(),
                    c = (folder / "c.wav").string();
  ASSERT_TRUE(fixtures::run("sox -n -r 44100 -c 1 " + fixtures::shell_word(a) + " trim 0 1"));
  ASSERT_TRUE(fixtures::run("sox -n -r 44100 -c 1 " + fixtures::shell_word(c) + " trim 0 1"));
  // Nobody writes to this pipe, so a plain blocking open for reading would wait forever and hang
  // the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);

  platform::FakeFramework fw;
  App app(fw);
  app.manage(std::make_shared<Playlist>());
  install_file_prober(app);
  auto s = playlist_add_job(app, {pipe});
  EXPECT_TRUE(s.entries.empty());
  ASSERT_FALSE(fw.emitted().empty());
  EXPECT_EQ(fw.emitted()[0].event, "playlist:rejected");
  EXPECT_EQ(fw.emitted()[0].payload, "1");

  playlist_add_job(app, {folder.string()});
  std::vector<std::string> titles;
  // The folder's files may arrive after the job has returned, so the playlist is polled; the
  // deadline only bounds a failing run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    titles.clear();
    for (const auto& e : app.state<Playlist>().snapshot().entries) titles.push_back(e.title);
    if (titles.size() >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling the condition
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace nuvra
