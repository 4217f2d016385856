// Serves one file through the handoff's own server on loopback, as a phone would fetch a queued
// track, so bench/handoff.py can time the download beside nginx serving the same file. Prints the
// track's address on one line, then serves until its standard input closes.
//
//   handoff_bench FILE
#include <cstdio>
#include <iostream>
#include <string>

#include "app/core/app.h"
#include "handoff/handoff.h"
#include "platform/fake/fake_framework.h"

int main(int argc, char** argv) {
  using namespace nuvra;
  if (argc != 2) {
    std::fprintf(stderr, "usage: handoff_bench FILE\n");
    return 2;
  }
  const std::string token = "0123456789abcdef0123456789abcdef";
  platform::FakeFramework fw;
  App app{fw};
  HandoffSources sources;
  PlaylistSnapshot queue;
  queue.entries = {{argv[1], "Big", 600, EntrySource::Local}};
  sources.queue = [queue](App&) { return queue; };
  sources.playback = [](App&) { return PlaybackPoint{0, false}; };
  sources.active_list_name = [](App&) { return std::optional<std::string>("Bench"); };
  sources.local_address = [] { return std::optional<std::string>("127.0.0.1"); };
  sources.listen_address = "127.0.0.1";
  sources.new_token = [token] { return token; };
  Handoff handoff(sources);
  auto offer = handoff.start(app);
  if (!offer) {
    std::fprintf(stderr, "%s\n", offer.error().c_str());
    return 1;
  }
  std::printf("http://%s/%s/track/0\n", offer->address.c_str(), token.c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  handoff.stop();
  return 0;
}
