// The cost of one device period of the render body: stereo float samples taken from the track's
// ring, through all ten equaliser bands (each one lifted or cut), the level glide, volume and
// balance, into the stream's buffer. Periods of 480, 1024 and 2400 frames at 48 kHz (10, 21 and
// 50 ms); the figure to read is the time per period beside the period's own length, and the
// nanoseconds per frame. The ring is refilled outside the timed region.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/engine/render.h"

namespace {

using namespace nuvra::audio;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kChannels = 2;

void RenderPeriod(benchmark::State& state, bool equaliser) {
  const auto frames = static_cast<std::size_t>(state.range(0));
  auto shared = std::make_shared<EngineShared>();
  shared->sample_rate = kRate;
  shared->playing = true;
  shared->volume.store(0.8f);
  shared->balance.store(0.4f);
  if (equaliser) {
    const float gains[10] = {6, 4, 2, -2, -4, -2, 2, 4, 5, 6};
    shared->eq.set_rate(kRate);
    shared->eq.set(-6, gains, {}, {});
    shared->eq.set_on(true);
  }
  auto [writer, reader] = make_sample_ring(1 << 16);
  CallbackState callback(std::move(reader), shared, kChannels, false);
  std::vector<float> music(frames * kChannels);
  for (std::size_t i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / kRate;
    music[2 * i] = 0.3f * std::sin(6.2831853f * 220.0f * t) + 0.1f * std::sin(6.2831853f * 3100.0f * t);
    music[2 * i + 1] = 0.3f * std::sin(6.2831853f * 330.0f * t) + 0.1f * std::sin(6.2831853f * 7300.0f * t);
  }
  std::vector<float> out(frames * kChannels);
  for (auto _ : state) {
    state.PauseTiming();
    for (float s : music) writer.push(s);
    state.ResumeTiming();
    render_f32(out.data(), out.size(), callback);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void WithTenBands(benchmark::State& state) { RenderPeriod(state, true); }
void Neutral(benchmark::State& state) { RenderPeriod(state, false); }

BENCHMARK(WithTenBands)->Arg(480)->Arg(1024)->Arg(2400);
BENCHMARK(Neutral)->Arg(480)->Arg(1024)->Arg(2400);

}  // namespace

BENCHMARK_MAIN();
