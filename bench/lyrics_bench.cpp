// Lyrics parsing costs: a 1 MiB LRC text (timed lines, some with two tags and word times) and a
// 1 MiB SRT text, each read into a sheet. The rate is printed as bytes per second; the time per
// MiB is its inverse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "lyrics/timed_text.h"

namespace {

using namespace nuvra::lyrics;

constexpr std::size_t kMiB = 1u << 20;

std::string clock_text(int centis, bool srt) {
  char buf[32];
  const int s = centis / 100, cs = centis % 100;
  if (srt) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d,%03d", s / 3600, (s / 60) % 60, s % 60, cs * 10);
  else std::snprintf(buf, sizeof buf, "%02d:%02d.%02d", s / 60, s % 60, cs);
  return buf;
}

// The limit of 10,000 lines read keeps a text from growing without end, so the lines are long
// (about 100 bytes each) to fill one MiB within it.
std::string make_lrc() {
  std::string text = "[ar:Wykonawca]\n[ti:Tytuł utworu]\n[offset:+120]\n";
  for (int i = 0; text.size() < kMiB; ++i) {
    const int t = i * 137;
    text += "[" + clock_text(t, false) + "]";
    if (i % 7 == 0) text += "[" + clock_text(t + 9000, false) + "]";
    text += " <" + clock_text(t + 10, false) + ">Wiersz numer " + std::to_string(i) +
            " <" + clock_text(t + 60, false) + ">zażółć gęślą jaźń, kiedy słońce wschodzi nad rzeką i miastem\r\n";
  }
  text.resize(kMiB);
  return text;
}

std::string make_srt() {
  std::string text = "\xEF\xBB\xBF";
  for (int i = 1; text.size() < kMiB; ++i) {
    const int t = i * 211;
    text += std::to_string(i) + "\r\n" + clock_text(t, true) + " --> " + clock_text(t + 180, true) +
            "\r\nPierwszy wiersz napisu numer " + std::to_string(i) + ", zażółć gęślą jaźń\r\n"
            "i drugi wiersz tego samego napisu\r\n\r\n";
  }
  text.resize(kMiB);
  return text;
}

void BM_Lrc1MiB(benchmark::State& state) {
  const std::string text = make_lrc();
  for (auto _ : state) benchmark::DoNotOptimize(parse_lrc(text, "file", "/m/a.flac", "A", "T"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Lrc1MiB)->Unit(benchmark::kMillisecond);

void BM_Srt1MiB(benchmark::State& state) {
  const std::string text = make_srt();
  for (auto _ : state) benchmark::DoNotOptimize(parse_srt(text, "/m/a.flac", "A", "T"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Srt1MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
