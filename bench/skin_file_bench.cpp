// Reading skin.json with many tokens, the shape a hostile skin can take within the 256 KiB limit:
// the listing reads every installed skin's file, so its cost must grow with the count, not with
// its square. Run with --benchmark_counters_tabular=true to compare the time per token.
//
//   skin_file_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <string>

#include "skins/skin_file.h"

namespace {

std::string skin_of(int tokens) {
  std::string text = R"({"name":"Wiele","tokens":{)";
  for (int i = 0; i < tokens; ++i) text += (i ? ",\"t" : "\"t") + std::to_string(i) + "\":\"#fff\"";
  return text + "}}";
}

void BM_ReadSkinFile(benchmark::State& state) {
  const std::string text = skin_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto skin = nuvra::skins::read_skin_file(text);
    if (!skin) state.SkipWithError(skin.error().c_str());
    benchmark::DoNotOptimize(skin);
  }
  state.counters["per_token"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadSkinFile)->Arg(2000)->Arg(8000)->Arg(15000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
