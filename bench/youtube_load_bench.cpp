// Loads the signed-in account's liked videos into the queue the way `youtube_load` does (every page
// through the HTTP client with its limits, the JSON read, the entries made, the queue replaced),
// again and again, against the fake Data API that bench/youtube_load.py starts, so that it can be
// timed beside curl fetching the same pages. Prints the run times in milliseconds, one a line.
//
//   youtube_load_bench API_ORIGIN CA_FILE DATA_FOLDER RUNS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/core/app.h"
#include "library/library.h"
#include "platform/fake/fake_framework.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "youtube/list_loading.h"
#include "youtube/youtube.h"

int main(int argc, char** argv) {
  using namespace nuvra;
  if (argc != 5) {
    std::fprintf(stderr, "usage: youtube_load_bench API_ORIGIN CA_FILE DATA_FOLDER RUNS\n");
    return 2;
  }
  ::setenv("NUVRA_TEST_YOUTUBE_API_HOST", argv[1], 1);
  ::setenv("NUVRA_TEST_CA_FILE", argv[2], 1);
  ::setenv("XDG_DATA_HOME", argv[3], 1);
  const int runs = std::atoi(argv[4]);
  platform::FakeFramework fw;
  App app{fw};
  auto youtube = std::make_shared<Youtube>();
  auto playlist = std::make_shared<Playlist>();
  app.manage(youtube);
  app.manage(playlist);
  app.manage(std::make_shared<Library>());
  app.manage(std::make_shared<Settings>());
  youtube->account.refresh_token = "bench";
  youtube->token = CachedToken{"bench", std::chrono::steady_clock::now() + std::chrono::hours(1)};
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    youtube->loading.store(true);
    youtube::run_youtube_load(app, "LLbench", youtube->generation.load());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (playlist->snapshot().entries.size() != 500) {
      std::fprintf(stderr, "the queue holds %zu entries\n", playlist->snapshot().entries.size());
      return 1;
    }
    std::printf("%.3f\n", took.count());
    std::fflush(stdout);
  }
  return 0;
}
