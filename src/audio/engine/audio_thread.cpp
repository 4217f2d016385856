#include "audio/engine/audio_thread.h"

#include <cmath>
#include <optional>

#include "audio/engine/output.h"
#include "audio/engine/track_start.h"
#include "common/saturate.h"
#include "platform/log.h"

namespace nuvra::audio {
namespace {

constexpr const char* kLog = "nuvra_lib::audio";

class AudioThread {
 public:
  AudioThread(std::shared_ptr<EngineShared> shared, std::shared_ptr<output::Host> host,
              EngineOptions options, std::function<void()> moved)
      : shared_(std::move(shared)), host_(std::move(host)), opt_(std::move(options)), moved_(std::move(moved)) {}

  void run(Receiver<AudioCommand>& commands) {
    for (;;) {
      std::optional<AudioCommand> cmd;
      RecvStatus st = commands.recv_for(cmd, opt_.device_watch);
      if (st == RecvStatus::Message) {
        std::visit([this](auto& c) { handle(c); }, *cmd);
      } else if (st == RecvStatus::Empty) {
        device_watch();
      } else {
        if (out_) {
          shared_->playing.store(false);
          close_output();
        }
        return;
      }
    }
  }

 private:
  void close_output() {
    if (!out_) return;
    out_->close();
    out_.reset();
  }

  // A track that has ended still has its last moments queued at the sound server; they play out
  // before the stream is closed, which would drop them.
  void let_end_play_out() {
    if (out_ && out_->at_end()) out_->let_play_out();
  }

  // Closes the output for a new stream or none, after the end of its track has been heard.
  void end_output() {
    if (!out_) return;
    let_end_play_out();
    shared_->playing.store(false);
    close_output();
  }

  void handle(cmd::Load& c) {
    shared_->set_stem_source(nullptr);
    // A track that has ended keeps its stream, so that the new one follows its last moments, which
    // the server still holds, without a gap. Any other track stops at once.
    if (out_ && !out_->at_end()) {
      shared_->playing.store(false);
      close_output();
    }
    auto opened = open_for_device(*host_, opt_, shared_, c.path);
    if (!opened) {
      end_output();
      c.reply.set_value(opened.take_error());
      return;
    }
    if (out_ && can_follow_on(*out_, *opened)) {
      auto followed = follow_on(*out_, opt_, shared_, *opened, c.path);
      if (!followed) {
        end_output();
        c.reply.set_value(followed.take_error());
        return;
      }
      if (*followed) {
        c.reply.set_value(std::move(**followed));
        return;
      }
    }
    end_output();
    auto started = start_track(opt_, shared_, std::move(opened).value(), c.path, true);
    if (started) {
      TrackInfo info = started->info;
      out_.emplace(std::move(started->output));
      c.reply.set_value(std::move(info));
    } else {
      c.reply.set_value(started.take_error());
    }
  }

  void handle(cmd::Play&) {
    if (!out_) return;
    shared_->finished.store(false);
    shared_->playing.store(true);
    if (out_->spent) {
      // Play after the end and a Stop starts the track over.
      out_->seek(0, true, opt_.seek_confirm);
      out_->control.send(control::Wake{});
      return;
    }
    if (out_->resume()) {
      out_->wake();
      out_->control.send(control::Wake{});
    } else {
      shared_->playing.store(false);
    }
  }

  void handle(cmd::Pause&) {
    shared_->playing.store(false);
    if (!out_) return;
    out_->control.send(control::Wake{});
    out_->pause();
  }

  void handle(cmd::Stop&) {
    shared_->playing.store(false);
    shared_->clear_analysis();
    if (!out_) return;
    if (out_->at_end()) {
      // The track has ended: its last moments still play from the server's queue, and the next
      // track, when one comes, follows them on this stream. Nothing is dropped or repositioned;
      // the position reads as the start, where a Play would begin it again.
      out_->spent = true;
      shared_->finished.store(false);
      shared_->base_frame.store(0);
      shared_->played_frames.store(0);
      return;
    }
    out_->seek(0, false, opt_.seek_confirm);
  }

  void handle(cmd::Seek& c) {
    shared_->clear_analysis();
    shared_->silent_frames.store(0);
    if (!out_) return;
    std::uint64_t target = seek_target(c.seconds, shared_->source_rate.load(), shared_->total_frames.load());
    out_->seek(target, shared_->playing.load(), opt_.seek_confirm);
  }

  void device_watch() {
    if (!out_ || out_->at_end()) return;
    // A request to reopen waits for a device to reopen on: when the sound server itself went
    // away, there is none until it is back, and then its default device may well have the old
    // name, so a request dropped meanwhile would leave the track on its dead stream for good.
    auto device = host_->default_output();
    if (!device) return;
    auto name = device->name();
    if (!name) return;
    const bool requested = shared_->reopen_requested.exchange(false);
    if (!requested && out_->device_name && *out_->device_name == *name) return;

    const std::string path = out_->path;
    const bool was_playing = shared_->playing.load();
    const std::uint64_t resume_frame =
        saturate_cast<std::uint64_t>(shared_->position() * shared_->source_rate.load());
    log::info(kLog, "zmiana urządzenia wyjściowego — przenoszę odtwarzanie");
    shared_->playing.store(false);
    close_output();
    device.reset();  // the new start looks the default device up itself
    auto started = start_track(*host_, opt_, shared_, path, false);
    if (!started) {
      log::warn(kLog, "nie mogę przenieść odtwarzania na nowe urządzenie: " + started.error());
      return;
    }
    out_.emplace(std::move(started->output));
    out_->seek(resume_frame, false, opt_.seek_confirm);
    if (was_playing) {
      shared_->playing.store(true);
      if (out_->resume()) {
        out_->wake();
        out_->control.send(control::Wake{});
      } else {
        shared_->playing.store(false);
      }
    }
    // While the track moved it read as paused at the start; a window may have stopped reading then.
    if (moved_) moved_();
  }

  std::shared_ptr<EngineShared> shared_;
  std::shared_ptr<output::Host> host_;
  EngineOptions opt_;
  std::function<void()> moved_;
  std::optional<Output> out_;
};

}  // namespace

std::uint64_t seek_target(double seconds, std::uint32_t source_rate, std::uint64_t total_frames) {
  const double s = std::isnan(seconds) ? 0.0 : std::max(seconds, 0.0);
  std::uint64_t target = saturate_cast<std::uint64_t>(s * source_rate);
  if (total_frames != 0 && target > total_frames) target = total_frames;
  return target;
}

void run_audio_thread(Receiver<AudioCommand> commands, std::shared_ptr<EngineShared> shared,
                      std::shared_ptr<output::Host> host, EngineOptions options,
                      std::function<void()> moved) {
  AudioThread t(std::move(shared), std::move(host), std::move(options), std::move(moved));
  t.run(commands);
}

}  // namespace nuvra::audio
