// Catalogue parsing costs: a 12 MiB podcast feed of 200 episodes read with the feed loader's
// streaming parse, and a 30-station search reply parsed and mapped to items. bench/catalogue.py
// runs this beside `xmllint --stream --noout` on the same feed.
//
//   catalogue_bench --write-feed FILE   writes the feed and exits
//   catalogue_bench --parse-feed FILE   parses that file once (for instruction counts)
//   catalogue_bench [benchmark flags]   runs the benchmarks
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/json.h"
#include "sources/podcast_feed.h"
#include "sources/search.h"

namespace {

using namespace nuvra;

// Episodes with long descriptions (as real feeds carry show notes), filling 12 MiB.
std::string make_feed() {
  // The target size is the feed loader's own constant. The result can fall short of it by up to
  // 199 bytes but not exceed it, because the share per episode is rounded down.
  const std::size_t total = sources::kFeedBytes;
  // The benchmark and --parse-feed both check for a literal 200, so a change here has to be made
  // there too.
  const int episodes = 200;
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
                     "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel>"
                     "<title>Rozmowy &amp; reportaże</title><image><title>Logo</title></image>\n";
  const std::string tail = "</channel></rss>\n";
  // What is left after the head and tail is shared equally: for 12 MiB, roughly 62,900 bytes an
  // episode.
  const std::size_t per = (total - head.size() - tail.size()) / episodes;
  std::string feed = head;
  const std::string words = "Notatki do odcinka: goście, linki i źródła &amp; podziękowania. ";
  for (int i = 1; i <= episodes; ++i) {
    std::string item = "<item><title>Odcinek " + std::to_string(i) + ": o wszystkim</title>"
                       "<enclosure url=\"https://cdn.example/ep" + std::to_string(i) +
                       ".mp3?a=1&amp;b=2\" length=\"12345678\" type=\"audio/mpeg\"/>"
                       "<itunes:duration>1:02:03</itunes:duration><description>";
    // Built before the filling starts, so that its length is reserved in the sums below.
    const std::string close = "</description></item>\n";
    while (item.size() + close.size() + words.size() <= per) item += words;
    // Spaces make up the last stretch, bringing the item to exactly `per` bytes. Cutting the words
    // to fit could split a UTF-8 letter or the `&amp;` entity and spoil the XML. The loop stops
    // while item and closing tags still fit, so the subtraction does not wrap.
    item.append(per - item.size() - close.size(), ' ');
    feed += item + close;
  }
  feed += tail;
  return feed;
}

std::string make_search_reply() {
  Json stations = Json::array();
  for (int i = 0; i < 30; ++i)
    stations.push_back({{"changeuuid", "c" + std::to_string(i)}, {"stationuuid", "s-" + std::to_string(i)},
                        {"name", "  Radio numer " + std::to_string(i) + " "}, {"url", "http://stream/" + std::to_string(i)},
                        {"url_resolved", "https://stream.example/" + std::to_string(i) + "/live.mp3"},
                        {"homepage", "https://radio.example/"}, {"favicon", "https://radio.example/icon.png"},
                        {"tags", "jazz,blues,news"}, {"country", "Poland"}, {"countrycode", "PL"},
                        {"language", "polish"}, {"votes", 1234}, {"codec", "MP3"}, {"bitrate", 128},
                        {"hls", 0}, {"lastcheckok", 1}, {"clickcount", 999}, {"geo_lat", 52.2}, {"geo_long", 21.0}});
  // Returned as text, so that the timed loop pays for the JSON parsing as well as the mapping.
  return stations.dump();
}

void BM_PodcastFeed12MiB(benchmark::State& state) {
  const std::string feed = make_feed();
  for (auto _ : state) {
    auto items = sources::parse_podcast_feed(feed);
    // The null test comes first because a failed parse has no size to ask for.
    if (!items || items->size() != 200) state.SkipWithError("the feed did not give 200 episodes");
    benchmark::DoNotOptimize(items);
  }
  // Bytes per run times runs lets the library report a throughput beside the time.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed.size()));
}
BENCHMARK(BM_PodcastFeed12MiB)->Unit(benchmark::kMillisecond);

void BM_SearchReply30(benchmark::State& state) {
  const std::string reply = make_search_reply();
  for (auto _ : state) {
    auto items = sources::radio_items(Json::parse(reply));
    // Fewer than 30 would mean the mapping dropped stations, and the time would cover less work.
    if (items.size() != 30) state.SkipWithError("the reply did not give 30 stations");
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_SearchReply30)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-feed") == 0) {
    // The temporary stream is flushed and closed at the end of this statement, before the program
    // returns.
    std::ofstream(argv[2], std::ios::binary) << make_feed();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--parse-feed") == 0) {
    // Opening at the end makes tellg give the file's size; the position must then go back to 0
    // before reading.
    std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
    std::string feed(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(feed.data(), static_cast<std::streamsize>(feed.size()));
    auto items = sources::parse_podcast_feed(feed);
    // The exit status tells the calling script whether the whole feed was parsed.
    return items && items->size() == 200 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
