#include "audio/engine/track_start.h"

#include <system_error>
#include <thread>

#include "audio/decode/opened_track.h"
#include "audio/engine/decoder_thread.h"
#include "audio/engine/render.h"
#include "audio/output/output_config.h"
#include "audio/resample/resampler.h"
#include "audio/scan/silence_scan.h"
#include "platform/log.h"

namespace nuvra::audio {
namespace {

constexpr const char* kLog = "nuvra_lib::audio";

Result<std::thread> start_thread(const EngineOptions& options, std::function<void()> body) {
  if (options.start_decoder) return options.start_decoder(std::move(body));
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
}

}  // namespace

bool is_local_path(const std::string& path) {
  return !(path.starts_with("http://") || path.starts_with("https://"));
}

Result<StartedTrack> start_track(output::Host& host, const EngineOptions& options,
                                 const std::shared_ptr<EngineShared>& shared,
                                 const std::string& path, bool new_track) {
  EngineShared& sh = *shared;
  auto abort = std::make_shared<std::atomic<bool>>(false);
  OpenOptions open_options;
  open_options.http = options.http;
  open_options.http.abort = abort;
  sh.opening.arm(abort);
  auto opened = open_track(path, open_options);
  sh.opening.disarm();
  if (!opened) return opened.take_error();
  // Stop or the next Load came just as the open succeeded: the stream's transfers are ended, so
  // the track could not play anyway.
  if (abort->load() && !is_local_path(path))
    return fail("nie mogę połączyć się z " + path + ": połączenie nie powiodło się: przerwane");
  std::unique_ptr<OpenedTrack> track = std::move(opened).value();
  const TrackInfo info = track->info();
  const bool seekable = track->seekable();

  auto device = host.default_output();
  if (!device) return fail("brak domyślnego urządzenia wyjściowego");
  std::optional<std::string> device_name;
  if (auto n = device->name()) device_name = *n;

  auto ranges = device->supported_configs();
  if (!ranges) return fail("nie mogę odczytać możliwości urządzenia: " + ranges.error());
  if (ranges->empty()) return fail("urządzenie nie zgłasza żadnej konfiguracji wyjścia");

  const std::uint32_t wanted = output::forced_output_rate().value_or(info.sample_rate);
  auto config = output::choose_output_config(*ranges, wanted, info.channels, output::ConfigPass::Exact);
  if (!config)
    config = output::choose_output_config(*ranges, wanted, info.channels, output::ConfigPass::Nearest);
  if (!config)
    return fail("urządzenie nie przyjmuje dźwięku w " + std::to_string(info.channels) +
                " kanałach ani w żadnej częstotliwości");

  std::optional<Resampler> resampler;
  if (config->sample_rate != info.sample_rate) {
    log::info(kLog, "przeliczam " + std::to_string(info.sample_rate) + " Hz → " +
                        std::to_string(config->sample_rate) + " Hz");
    auto r = Resampler::create(info.sample_rate, config->sample_rate, info.channels);
    if (!r) return r.take_error();
    resampler.emplace(std::move(r).value());
  }

  auto [writer, reader] =
      make_sample_ring(2ull * config->sample_rate * config->channels);

  sh.sample_rate.store(config->sample_rate);
  sh.source_rate.store(info.sample_rate);
  if (config->sample_rate != 0 && config->sample_rate != sh.eq.sample_rate())
    sh.eq.set_rate(config->sample_rate);

  sh.channels.store(config->channels);
  sh.total_frames.store(info.total_frames);
  sh.base_frame.store(0);
  sh.played_frames.store(0);
  sh.decoder_eof.store(false);
  sh.finished.store(false);
  sh.silent_frames.store(0);

  if (new_track) {
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(sh.scan_m);
      sh.silence_frame.store(0);
      sh.level_gain.store(1.0f);
      generation = sh.track_generation.fetch_add(1) + 1;
    }
    if (is_local_path(path) && (sh.skip_silence.load() || sh.level_match.load()))
      start_scan(path, shared, generation);
  }

  sh.reopen_requested.store(false);
  sh.underruns.store(0);
  sh.seek_generation.store(0);
  sh.seek_ack.store(0);
  sh.clear_analysis();
  sh.native.store(!config->mono_upmix && config->format == output::SampleFormat::F32 &&
                  config->sample_rate == info.sample_rate);

  auto [control_tx, control_rx] = make_channel<DecoderControl>();
  Output out;
  out.abort = abort;
  out.shared = shared;
  out.seekable = seekable;
  out.path = path;
  out.device_name = device_name;
  out.control = control_tx;

  // The decoder context travels into the thread through a shared holder, because std::function
  // needs a copyable body.
  auto ctx = std::make_shared<DecoderContext>();
  ctx->control = std::move(control_rx);
  ctx->shared = shared;
  ctx->track = std::move(track);
  ctx->resampler = std::move(resampler);
  ctx->writer = std::move(writer);
  ctx->seek_ack_wait = options.seek_ack_wait;
  auto started = start_thread(options, [ctx]() mutable {
    DecoderContext c = std::move(*ctx);
    ctx.reset();
    run_decoder(std::move(c));
  });
  if (!started) return fail("nie mogę uruchomić wątku dekodera: " + started.error());
  out.decoder = std::move(started).value();

  const std::uint64_t threshold = prefill_samples(config->sample_rate, config->channels);
  bool filled = false;
  for (int i = 0; i < options.prefill_tries; ++i) {
    if (reader.available() >= threshold) {
      filled = true;
      break;
    }
    std::this_thread::sleep_for(options.prefill_sleep);
  }
  if (!filled && reader.available() < threshold)
    log::warn(kLog, "bufor nie zdążył się napełnić — możliwe zacięcie na starcie");

  auto state = std::make_unique<CallbackState>(std::move(reader), shared, config->channels,
                                               config->mono_upmix);
  output::StreamParams params{config->channels, config->sample_rate, config->format,
                              config->buffer_frames};
  auto stream = device->build_output(params, make_output_callbacks(std::move(state), config->format));
  if (!stream) {
    // The decoder thread of this track must not outlive the failed start.
    out.stop_decoder();
    return fail("nie mogę otworzyć strumienia audio: " + stream.error());
  }
  out.stream = std::move(stream).value();
  if (auto r = out.stream->play(); !r) {
    out.stop_decoder();
    out.stream.reset();
    return fail("nie mogę wystartować strumienia audio: " + r.error());
  }
  if (auto r = out.stream->pause(); r) {
    out.running = false;
  } else {
    log::warn(kLog, "urządzenie nie potrafi uśpić strumienia audio: " + r.error());
    out.running = true;
  }
  return StartedTrack{std::move(out), info};
}

}  // namespace nuvra::audio
