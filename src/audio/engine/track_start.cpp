/*
 * Opens a track, fits it to the default output device and gets its decoder thread filling the
 * ring. `open_for_device` gathers the track, device, configuration and any resampler; then either
 * `start_track` builds a new ring and stream, or `follow_on` puts the track on a stream that is
 * already running. Both go through `start_feed`, which resets the shared playback state before the
 * decoder thread exists. `follow_on` uses the output's writer and callback state unchecked, so
 * `can_follow_on` has to hold first.
 */
#include "audio/engine/track_start.h"

#include <system_error>
#include <thread>

#include "audio/engine/decoder_thread.h"
#include "audio/engine/render.h"
#include "audio/scan/silence_scan.h"
#include "platform/log.h"

namespace nuvra::audio {
namespace {

constexpr const char* kLog = "nuvra_lib::audio";

// A `start_decoder` option takes the place of creating a thread here; a thread the system refuses
// comes back as a failed result instead of an exception.
Result<std::thread> start_thread(const EngineOptions& options, std::function<void()> body) {
  if (options.start_decoder) return options.start_decoder(std::move(body));
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
}

// Resets the shared state for the opened track and starts its decoder thread on `out`'s ring;
// then waits, as the options say, for the ring to hold a prefill or for the whole track, when it
// is shorter.
Result<void> start_feed(Output& out, const EngineOptions& options, const std::shared_ptr<EngineShared>& shared,
                        TrackForDevice& t, const std::string& path, bool new_track) {
  EngineShared& sh = *shared;
  const output::OutputConfig& config = t.config;
  // These resets must stay ahead of the thread start below, or they could overwrite what the new
  // decoder has already reported, such as its end of file.
  sh.sample_rate.store(config.sample_rate);
  sh.source_rate.store(t.info.sample_rate);
  if (config.sample_rate != 0 && config.sample_rate != sh.eq.sample_rate()) sh.eq.set_rate(config.sample_rate);

  sh.channels.store(config.channels);
  sh.total_frames.store(t.info.total_frames);
  sh.base_frame.store(0);
  sh.played_frames.store(0);
  sh.decoder_eof.store(false);
  sh.finished.store(false);
  sh.silent_frames.store(0);

  // When false, the silence point, level gain and track generation keep their values and no scan
  // is started.
  if (new_track) {
    std::uint64_t generation = 0;
    {
      // The resets and the new generation happen under one lock, so code holding `scan_m` sees
      // them change together.
      std::lock_guard lock(sh.scan_m);
      sh.silence_frame.store(0);
      sh.level_gain.store(1.0f);
      // `fetch_add` returns the old value, hence the 1: a counter at 4 becomes 5, and 5 is handed
      // to the scan.
      generation = sh.track_generation.fetch_add(1) + 1;
    }
    if (is_local_path(path) && (sh.skip_silence.load() || sh.level_match.load()))
      start_scan(path, shared, generation);
  }

  sh.reopen_requested.store(false);
  sh.underruns.store(0);
  sh.clear_analysis();
  // True only without upmix, format conversion or resampling: a 44100 Hz track on a 44100 Hz F32
  // stream qualifies, on a 48000 Hz one it does not.
  sh.native.store(!config.mono_upmix && config.format == output::SampleFormat::F32 &&
                  config.sample_rate == t.info.sample_rate);

  auto [control_tx, control_rx] = make_channel<DecoderControl>();
  out.abort = t.abort;
  out.shared = shared;
  // Has to be read before the track is moved into the decoder context below.
  out.seekable = t.track->seekable();
  out.path = path;
  out.device_name = t.device_name;
  out.config = config;
  out.spent = false;
  out.control = control_tx;

  // The decoder context travels into the thread through a shared holder, because std::function
  // needs a copyable body.
  auto ctx = std::make_shared<DecoderContext>();
  ctx->control = std::move(control_rx);
  ctx->shared = shared;
  ctx->track = std::move(t.track);
  ctx->resampler = std::move(t.resampler);
  // The decoder gets a bare pointer while the output keeps ownership, so the thread must be joined
  // before the writer is reset, as `close` does. Moving the `Output` leaves the pointer valid,
  // because the writer itself stays on the heap.
  ctx->writer = out.writer.get();
  ctx->seek_ack_wait = options.seek_ack_wait;
  auto started = start_thread(options, [ctx]() mutable {
    // The context is moved out of the holder, so this body can run only once.
    DecoderContext c = std::move(*ctx);
    ctx.reset();
    run_decoder(std::move(c));
  });
  if (!started) return fail("nie mogę uruchomić wątku dekodera: " + started.error());
  out.decoder = std::move(started).value();

  // A track shorter than the prefill is whole once its decoder has reached the end.
  const std::uint64_t threshold = prefill_samples(config.sample_rate, config.channels);
  auto ready = [&] { return out.writer->buffered() >= threshold || sh.decoder_eof.load(); };
  // Waits at most about `prefill_tries` times `prefill_sleep`; running out of tries only logs a
  // warning and the start goes on.
  for (int i = 0; i < options.prefill_tries && !ready(); ++i) std::this_thread::sleep_for(options.prefill_sleep);
  if (!ready()) log::warn(kLog, "bufor nie zdążył się napełnić — możliwe zacięcie na starcie");
  return {};
}

}  // namespace

bool is_local_path(const std::string& path) {
  return !(path.starts_with("http://") || path.starts_with("https://"));
}

Result<TrackForDevice> open_for_device(output::Host& host, const EngineOptions& options,
                                       const std::shared_ptr<EngineShared>& shared,
                                       const std::string& path) {
  EngineShared& sh = *shared;
  auto abort = std::make_shared<std::atomic<bool>>(false);
  OpenOptions open_options;
  open_options.http = options.http;
  open_options.http.abort = abort;
  // Armed only around the blocking open. The same flag goes on to `Output::abort`, through which
  // `stop_decoder` can still end the transfers later.
  sh.opening.arm(abort);
  auto opened = open_track(path, open_options);
  sh.opening.disarm();
  if (!opened) return opened.take_error();
  // Stop or the next Load came just as the open succeeded: the stream's transfers are ended, so
  // the track could not play anyway.
  if (abort->load() && !is_local_path(path))
    return fail("nie mogę połączyć się z " + path + ": połączenie nie powiodło się: przerwane");
  TrackForDevice t;
  t.track = std::move(opened).value();
  t.info = t.track->info();
  t.abort = abort;

  t.device = host.default_output();
  if (!t.device) return fail("brak domyślnego urządzenia wyjściowego");
  if (auto n = t.device->name()) t.device_name = *n;

  auto ranges = t.device->supported_configs();
  if (!ranges) return fail("nie mogę odczytać możliwości urządzenia: " + ranges.error());
  if (ranges->empty()) return fail("urządzenie nie zgłasza żadnej konfiguracji wyjścia");

  const TrackInfo& info = t.info;
  // A forced output rate takes precedence over the track's own rate.
  const std::uint32_t wanted = output::forced_output_rate().value_or(info.sample_rate);
  auto config = output::choose_output_config(*ranges, wanted, info.channels, output::ConfigPass::Exact);
  if (!config)
    config = output::choose_output_config(*ranges, wanted, info.channels, output::ConfigPass::Nearest);
  if (!config)
    return fail("urządzenie nie przyjmuje dźwięku w " + std::to_string(info.channels) +
                " kanałach ani w żadnej częstotliwości");
  t.config = *config;

  if (config->sample_rate != info.sample_rate) {
    log::info(kLog, "przeliczam " + std::to_string(info.sample_rate) + " Hz → " +
                        std::to_string(config->sample_rate) + " Hz");
    // Uses the track's channel count, not the stream's: the upmix happens in the callback, so a
    // mono track is resampled as one channel.
    auto r = Resampler::create(info.sample_rate, config->sample_rate, info.channels);
    if (!r) return r.take_error();
    t.resampler.emplace(std::move(r).value());
  }
  return t;
}

Result<StartedTrack> start_track(const EngineOptions& options, const std::shared_ptr<EngineShared>& shared,
                                 TrackForDevice t, const std::string& path, bool new_track) {
  EngineShared& sh = *shared;
  const output::OutputConfig config = t.config;
  const TrackInfo info = t.info;
  // Two seconds of sound: 192000 samples for 48000 Hz stereo. The `2ull` makes the product 64-bit.
  auto [writer, reader] = make_sample_ring(2ull * config.sample_rate * config.channels);

  Output out;
  out.writer = std::make_unique<RingWriter>(std::move(writer));
  // Equal counters mean no seek is pending for the first callback. They are set here and not in
  // `start_feed`, which also serves a stream whose callback is already running.
  sh.seek_generation.store(0);
  sh.seek_ack.store(0);
  if (auto r = start_feed(out, options, shared, t, path, new_track); !r) return r.take_error();

  auto state = std::make_unique<CallbackState>(std::move(reader), shared, config.channels, config.mono_upmix);
  // Taken before ownership passes to the callbacks object, since `state` is empty after the move.
  CallbackState* feed = state.get();
  output::StreamParams params{config.channels, config.sample_rate, config.format, config.buffer_frames};
  auto stream = t.device->build_output(params, make_output_callbacks(std::move(state), config.format));
  if (!stream) {
    // The decoder thread of this track must not outlive the failed start.
    out.stop_decoder();
    return fail("nie mogę otworzyć strumienia audio: " + stream.error());
  }
  out.stream = std::move(stream).value();
  out.feed = feed;
  if (auto r = out.stream->play(); !r) {
    out.stop_decoder();
    out.stream.reset();
    return fail("nie mogę wystartować strumienia audio: " + r.error());
  }
  // A device that cannot pause does not fail the start: the stream is left running, `running`
  // records it, and the callback writes nothing while `playing` is false.
  if (auto r = out.stream->pause(); r) {
    out.running = false;
  } else {
    log::warn(kLog, "urządzenie nie potrafi uśpić strumienia audio: " + r.error());
    out.running = true;
  }
  return StartedTrack{std::move(out), info};
}

Result<StartedTrack> start_track(output::Host& host, const EngineOptions& options,
                                 const std::shared_ptr<EngineShared>& shared,
                                 const std::string& path, bool new_track) {
  auto opened = open_for_device(host, options, shared, path);
  if (!opened) return opened.take_error();
  return start_track(options, shared, std::move(opened).value(), path, new_track);
}

bool can_follow_on(const Output& out, const TrackForDevice& t) {
  if (!out.stream || !out.feed || !out.writer || !out.running) return false;
  // An unknown device name never matches, not even another unknown one.
  if (!out.device_name || out.device_name != t.device_name) return false;
  const output::OutputConfig& a = out.config;
  // The upmix setting is not compared because `follow_on` switches it, and the track's own rate
  // does not matter because its resampler already targets the stream's rate.
  const output::OutputConfig& b = t.config;
  return a.sample_rate == b.sample_rate && a.channels == b.channels && a.format == b.format &&
         a.buffer_frames == b.buffer_frames;
}

Result<std::optional<TrackInfo>> follow_on(Output& out, const EngineOptions& options,
                                           const std::shared_ptr<EngineShared>& shared,
                                           TrackForDevice& t, const std::string& path) {
  // The old decoder has reached its end (or stops at its silence point); once it is gone nothing
  // else writes to the ring, and the callback takes nothing from it while nothing plays.
  out.stop_decoder();
  // An empty optional means samples of the old track remain and the new one was not started. `t`
  // is still whole at this point, but the old decoder is already gone.
  if (out.writer->buffered() != 0) return std::optional<TrackInfo>{};
  // Set while the ring is empty and before the new decoder starts, so no sample is read with the
  // previous track's layout.
  out.feed->mono_upmix.store(t.config.mono_upmix, std::memory_order_relaxed);
  const TrackInfo info = t.info;
  if (auto r = start_feed(out, options, shared, t, path, true); !r) return r.take_error();
  return std::optional<TrackInfo>{info};
}

}  // namespace nuvra::audio
