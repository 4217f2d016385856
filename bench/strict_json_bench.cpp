// The strict reader on one object of many keys (the shape that used to cost the square of the
// key count), beside nlohmann's own parser into the same ordered type on the same text.
//
//   strict_json_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <string>

#include "common/json.h"
#include "common/strict_json.h"

namespace {

std::string object_of(int keys) {
  std::string text = "{";
  for (int i = 0; i < keys; ++i) text += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

void BM_StrictReader(benchmark::State& state) {
  const std::string text = object_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = nuvra::parse_strict_json(text);
    if (!r) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_NlohmannOrdered(benchmark::State& state) {
  const std::string text = object_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto j = nuvra::Json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_StrictReader)->Arg(1000)->Arg(80000)->Arg(200000)->Unit(benchmark::kMillisecond);
// (200,000 keys take nlohmann over half a minute: its ordered object searches its keys per insert.)
BENCHMARK(BM_NlohmannOrdered)->Arg(1000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
