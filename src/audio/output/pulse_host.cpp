#include "audio/output/pulse_host.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

namespace nuvra::audio::output {
namespace {

std::string pa_error_text(pa_context* c) {
  const char* t = pa_strerror(c ? pa_context_errno(c) : PA_ERR_CONNECTIONREFUSED);
  return t ? t : "nieznany błąd serwera dźwięku";
}

pa_sample_format_t to_pa(SampleFormat f) {
  switch (f) {
    case SampleFormat::F32: return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::I32: return PA_SAMPLE_S32NE;
    case SampleFormat::I16: return PA_SAMPLE_S16NE;
  }
  return PA_SAMPLE_FLOAT32NE;
}

// The main loop and context shared by every device and stream of one host. Every call into
// libpulse happens with the main loop's lock held; callbacks run on the main loop's thread with
// that lock held too.
class Connection {
 public:
  explicit Connection(std::string client) : client_(std::move(client)) {}
  ~Connection() {
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (ctx_) {
      pa_context_disconnect(ctx_);
      pa_context_unref(ctx_);
    }
    if (loop_) pa_threaded_mainloop_free(loop_);
  }

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return ctx_; }

  // Connects when not connected (or the old context failed). Call with the lock NOT held.
  bool ensure_connected() {
    std::lock_guard guard(setup_m_);
    if (!loop_) {
      loop_ = pa_threaded_mainloop_new();
      if (!loop_) return false;
      if (pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        return false;
      }
    }
    pa_threaded_mainloop_lock(loop_);
    if (ctx_ && pa_context_get_state(ctx_) == PA_CONTEXT_READY) {
      pa_threaded_mainloop_unlock(loop_);
      return true;
    }
    if (ctx_) {
      // Streams of a failed context have failed with it; their owners drop them.
      pa_context_set_state_callback(ctx_, nullptr, nullptr);
      pa_context_disconnect(ctx_);
      pa_context_unref(ctx_);
      ctx_ = nullptr;
    }
    pa_context* c = pa_context_new(pa_threaded_mainloop_get_api(loop_), client_.c_str());
    if (!c) {
      pa_threaded_mainloop_unlock(loop_);
      return false;
    }
    pa_context_set_state_callback(
        c, [](pa_context*, void* l) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0); },
        loop_);
    if (pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      pa_context_unref(c);
      pa_threaded_mainloop_unlock(loop_);
      return false;
    }
    for (;;) {
      auto st = pa_context_get_state(c);
      if (st == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(st)) {
        pa_context_set_state_callback(c, nullptr, nullptr);
        pa_context_disconnect(c);
        pa_context_unref(c);
        pa_threaded_mainloop_unlock(loop_);
        return false;
      }
      pa_threaded_mainloop_wait(loop_);
    }
    ctx_ = c;
    // The default sink and its facts are asked for only after the server says that a sink or
    // the server's defaults changed; a new context starts with nothing known.
    ++changes_;
    pa_context_set_subscribe_callback(
        c, [](pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
          ++static_cast<Connection*>(self)->changes_;
        },
        this);
    subscribed_ = false;
    wait(pa_context_subscribe(
        c, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK),
        [](pa_context*, int success, void* self) {
          auto* me = static_cast<Connection*>(self);
          me->subscribed_ = success > 0;
          pa_threaded_mainloop_signal(me->loop_, 0);
        },
        this));
    pa_threaded_mainloop_unlock(loop_);
    return true;
  }

  // Grows whenever what the server said about its sinks or defaults may be out of date; read
  // with the lock held. Without the server's change events every question is a new one.
  std::uint64_t changes() { return subscribed_ ? changes_ : ++changes_; }

  // Waits for an operation to finish; call with the lock held.
  void wait(pa_operation* op) {
    if (!op) return;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(op);
  }

 private:
  std::string client_;
  std::mutex setup_m_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  std::uint64_t changes_ = 0;
  bool subscribed_ = false;
};

class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* l) : l_(l) { pa_threaded_mainloop_lock(l_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(l_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* l_;
};

struct SinkFacts {
  std::string name;
  std::string monitor;
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
};

// One playback or capture stream. The callbacks object is reached only from the main loop's
// thread, and only while `stream_` is connected; the destructor detaches both under the lock.
class PulseStream : public Stream {
 public:
  PulseStream(std::shared_ptr<Connection> conn, pa_stream* s, std::size_t frame_bytes,
              std::size_t sample_bytes, std::unique_ptr<OutputCallbacks> out,
              std::unique_ptr<CaptureCallbacks> cap)
      : conn_(std::move(conn)), s_(s), frame_bytes_(frame_bytes), sample_bytes_(sample_bytes),
        out_(std::move(out)), cap_(std::move(cap)) {}

  ~PulseStream() override {
    {
      LoopLock lock(conn_->loop());
      pa_stream_set_state_callback(s_, nullptr, nullptr);
      pa_stream_set_write_callback(s_, nullptr, nullptr);
      pa_stream_set_read_callback(s_, nullptr, nullptr);
      pa_stream_set_underflow_callback(s_, nullptr, nullptr);
      pa_stream_disconnect(s_);
      pa_stream_unref(s_);
    }
    // No callback can run any more: the callbacks objects go with this object's members.
  }

  Result<void> play() override { return cork(false); }
  Result<void> pause() override { return cork(true); }
  Result<void> flush() override {
    LoopLock lock(conn_->loop());
    return run([](pa_stream* s, pa_stream_success_cb_t cb, void* d) { return pa_stream_flush(s, cb, d); });
  }

  Result<void> drain(std::chrono::milliseconds limit) override {
    LoopLock lock(conn_->loop());
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s_))) return fail(error_text());
    if (pa_stream_is_corked(s_) == 1) return {};
    const pa_usec_t until = pa_rtclock_now() + static_cast<pa_usec_t>(limit.count()) * PA_USEC_PER_MSEC;
    // Nothing more is written from here on, so the last byte written is the last one heard, and
    // the stream's latency is the time until it is.
    draining_ = true;
    auto r = run([](pa_stream* s, pa_stream_success_cb_t cb, void* d) { return pa_stream_update_timing_info(s, cb, d); });
    pa_usec_t left = 0;
    int negative = 0;
    if (!r || pa_stream_get_latency(s_, &left, &negative) < 0) {
      // Without timing the whole queue is waited for.
      const pa_buffer_attr* attr = pa_stream_get_buffer_attr(s_);
      left = attr ? pa_bytes_to_usec(attr->tlength, pa_stream_get_sample_spec(s_)) : 0;
    } else if (negative) {
      left = 0;
    }
    sleep_until(std::min(pa_rtclock_now() + left, until));
    draining_ = false;
    // The server's requests meanwhile went unanswered; answering them now keeps the stream fed.
    write_what_fits();
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s_))) return fail(error_text());
    return {};
  }

  void wake() override {
    LoopLock lock(conn_->loop());
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s_)) || draining_ || pa_stream_is_corked(s_) == 1) return;
    write_what_fits();
  }

  // Connects the stream and waits until it is ready; with the lock held.
  Result<void> connect_playback(const std::string& sink, const pa_buffer_attr* attr) {
    install_callbacks();
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE |
                                                (attr ? PA_STREAM_ADJUST_LATENCY : 0));
    if (pa_stream_connect_playback(s_, sink.c_str(), attr, flags, nullptr, nullptr) < 0)
      return fail(error_text());
    return wait_ready();
  }
  Result<void> connect_record(const std::string& source) {
    install_callbacks();
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE |
                                                PA_STREAM_ADJUST_LATENCY);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(frame_bytes_ * 1024);
    if (pa_stream_connect_record(s_, source.c_str(), &attr, flags) < 0)
      return fail(error_text());
    return wait_ready();
  }

 private:
  void install_callbacks() {
    pa_stream_set_state_callback(s_, &PulseStream::on_state, this);
    if (out_) {
      pa_stream_set_write_callback(s_, &PulseStream::on_write, this);
      // The server ran dry while we should have been writing (our process was held up): the
      // listener hears a dropout that no short period of ours shows.
      pa_stream_set_underflow_callback(s_, &PulseStream::on_underflow, this);
    }
    if (cap_) pa_stream_set_read_callback(s_, &PulseStream::on_read, this);
  }

  Result<void> wait_ready() {
    for (;;) {
      auto st = pa_stream_get_state(s_);
      if (st == PA_STREAM_READY) {
        ready_ = true;
        return {};
      }
      if (!PA_STREAM_IS_GOOD(st)) return fail(error_text());
      pa_threaded_mainloop_wait(conn_->loop());
    }
  }

  // Why the stream's last operation failed. Asked of the stream's own context: after the server went
  // away the connection holds a newer context, which knows nothing of this stream's failure.
  std::string error_text() const { return pa_error_text(pa_stream_get_context(s_)); }

  // Offers the callbacks as much as the server has room for; with the lock held.
  void write_what_fits() {
    const std::size_t wanted = pa_stream_writable_size(s_);
    if (wanted != static_cast<std::size_t>(-1) && wanted > 0) on_write(s_, wanted, this);
  }

  // The callbacks had nothing more: the server plays what it holds and then runs dry, which is
  // no dropout of ours.
  void run_dry() { dry_ = true; }

  // Waits, with the lock held, until the main loop's clock reaches `at`.
  void sleep_until(pa_usec_t at) {
    struct Alarm {
      pa_threaded_mainloop* loop;
      bool rang = false;
    } alarm{conn_->loop()};
    pa_time_event* e = pa_context_rttime_new(
        pa_stream_get_context(s_), at,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* d) {
          auto* a = static_cast<Alarm*>(d);
          a->rang = true;
          pa_threaded_mainloop_signal(a->loop, 0);
        },
        &alarm);
    if (!e) return;
    while (!alarm.rang) pa_threaded_mainloop_wait(conn_->loop());
    pa_threaded_mainloop_get_api(conn_->loop())->time_free(e);
  }

  Result<void> cork(bool on) {
    LoopLock lock(conn_->loop());
    return run([on](pa_stream* s, pa_stream_success_cb_t cb, void* d) { return pa_stream_cork(s, on ? 1 : 0, cb, d); });
  }

  // Runs one stream operation and waits for the server's answer; with the lock held.
  template <class Start>
  Result<void> run(Start start) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s_))) return fail(error_text());
    struct Done {
      pa_threaded_mainloop* loop;
      int ok = -1;
    } done{conn_->loop()};
    pa_operation* op = start(
        s_,
        [](pa_stream*, int success, void* d) {
          auto* dd = static_cast<Done*>(d);
          dd->ok = success;
          pa_threaded_mainloop_signal(dd->loop, 0);
        },
        &done);
    if (!op) return fail(error_text());
    conn_->wait(op);
    if (done.ok <= 0) return fail(error_text());
    return {};
  }

  static void on_state(pa_stream* s, void* self) {
    auto* me = static_cast<PulseStream*>(self);
    pa_threaded_mainloop_signal(me->conn_->loop(), 0);
    if (!me->ready_) return;  // the connecting thread reports failures itself
    auto st = pa_stream_get_state(s);
    if (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) {
      me->ready_ = false;
      StreamError e{StreamErrorKind::DeviceGone,
                    "urządzenie nie jest już dostępne (" + pa_error_text(pa_stream_get_context(s)) + ")"};
      if (me->out_) me->out_->on_error(e);
      if (me->cap_) me->cap_->on_error(e);
    }
  }

  static void on_underflow(pa_stream*, void* self) {
    auto* me = static_cast<PulseStream*>(self);
    // A drain, or callbacks that have nothing more to play, run the queue dry on purpose.
    if (!me->ready_ || !me->out_ || me->draining_ || me->dry_) return;
    me->out_->on_error(StreamError{StreamErrorKind::Xrun, "serwer dźwięku nie dostał danych na czas"});
  }

  static void on_write(pa_stream* s, std::size_t nbytes, void* self) {
    auto* me = static_cast<PulseStream*>(self);
    if (me->draining_) return;
    while (nbytes >= me->frame_bytes_) {
      void* data = nullptr;
      std::size_t len = nbytes;
      if (pa_stream_begin_write(s, &data, &len) < 0 || !data) return;
      len -= len % me->frame_bytes_;
      if (len == 0) {
        pa_stream_cancel_write(s);
        return;
      }
      std::size_t filled = me->out_->on_data(data, len / me->sample_bytes_) * me->sample_bytes_;
      filled = std::min(filled, len);
      filled -= filled % me->frame_bytes_;
      if (filled == 0) {
        pa_stream_cancel_write(s);
        me->run_dry();
        return;
      }
      if (pa_stream_write(s, data, filled, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      if (filled < len) {
        me->run_dry();
        return;
      }
      me->dry_ = false;
      nbytes = len >= nbytes ? 0 : nbytes - len;
    }
  }

  static void on_read(pa_stream* s, std::size_t, void* self) {
    auto* me = static_cast<PulseStream*>(self);
    for (;;) {
      const void* data = nullptr;
      std::size_t len = 0;
      if (pa_stream_peek(s, &data, &len) < 0 || len == 0) return;
      if (data) me->cap_->on_data(static_cast<const float*>(data), len / sizeof(float));
      pa_stream_drop(s);
    }
  }

  std::shared_ptr<Connection> conn_;
  pa_stream* s_;
  std::size_t frame_bytes_;
  std::size_t sample_bytes_;
  bool ready_ = false;
  bool draining_ = false;  // set while drain() lets the queue run out (lock held)
  bool dry_ = false;       // the callbacks' last fill was short: the queue runs out on purpose (lock held)
  std::unique_ptr<OutputCallbacks> out_;
  std::unique_ptr<CaptureCallbacks> cap_;
};

class PulseDevice : public Device {
 public:
  PulseDevice(std::shared_ptr<Connection> conn, SinkFacts sink) : conn_(std::move(conn)), sink_(std::move(sink)) {}

  Result<std::string> name() const override { return sink_.name; }

  Result<std::vector<ConfigRange>> supported_configs() const override {
    std::vector<ConfigRange> out;
    // The server converts any of these to the sink; the sink's own rate and channel count are
    // what it runs at without resampling or remixing.
    for (auto f : {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16})
      out.push_back(ConfigRange{sink_.channels, sink_.rate, sink_.rate, f,
                                ConfigRange::Frames{64, 1u << 20}});
    return out;
  }

  Result<DefaultConfig> default_config() const override {
    // The server mixes in floats; it hands a capture stream floats as well.
    return DefaultConfig{sink_.channels, sink_.rate, SampleFormat::F32};
  }

  Result<std::unique_ptr<Stream>> build_output(const StreamParams& p,
                                               std::unique_ptr<OutputCallbacks> cb) override {
    return build(p, to_pa(p.format), std::move(cb), nullptr);
  }

  Result<std::unique_ptr<Stream>> build_loopback(const StreamParams& p,
                                                 std::unique_ptr<CaptureCallbacks> cb) override {
    return build(p, PA_SAMPLE_FLOAT32NE, nullptr, std::move(cb));
  }

 private:
  Result<std::unique_ptr<Stream>> build(const StreamParams& p, pa_sample_format_t format,
                                        std::unique_ptr<OutputCallbacks> out,
                                        std::unique_ptr<CaptureCallbacks> cap) {
    if (!conn_->ensure_connected()) return fail("brak połączenia z serwerem dźwięku");
    std::unique_ptr<PulseStream> stream;
    Result<void> connected;
    {
      LoopLock lock(conn_->loop());
      pa_sample_spec spec{format, p.rate, static_cast<std::uint8_t>(p.channels)};
      if (!pa_sample_spec_valid(&spec)) return fail("nieprawidłowe ustawienia strumienia");
      pa_channel_map map;
      pa_channel_map_init_extend(&map, p.channels, PA_CHANNEL_MAP_DEFAULT);
      pa_stream* s = pa_stream_new(conn_->context(), out ? "Nuvra" : "Nuvra loopback", &spec, &map);
      if (!s) return fail(pa_error_text(conn_->context()));
      std::size_t frame = pa_frame_size(&spec);
      bool playback = out != nullptr;
      stream = std::make_unique<PulseStream>(conn_, s, frame, pa_sample_size(&spec), std::move(out),
                                             std::move(cap));
      if (playback) {
        pa_buffer_attr attr{};
        const pa_buffer_attr* ap = nullptr;
        if (p.buffer_frames) {
          // One device period is the requested size. The server keeps four of them queued: a
          // busy desktop can hold our client thread back for longer than one or two periods,
          // and the sink would then play silence.
          auto period = static_cast<std::uint32_t>(*p.buffer_frames * frame);
          attr.maxlength = static_cast<std::uint32_t>(-1);
          attr.tlength = period * 4;
          // The server starts (and starts again after running dry) as soon as anything is
          // queued: a track shorter than the queue, or the next track after the old one's last
          // moments have run out, plays at once instead of waiting for a whole queue that never
          // comes. Running dry still stops the server's clock, so nothing written later is lost.
          attr.prebuf = static_cast<std::uint32_t>(frame);
          attr.minreq = period;
          attr.fragsize = static_cast<std::uint32_t>(-1);
          ap = &attr;
        }
        connected = stream->connect_playback(sink_.name, ap);
      } else {
        connected = stream->connect_record(sink_.monitor);
      }
    }
    // A stream that did not connect is destroyed outside the lock (its destructor takes it).
    if (!connected) return connected.take_error();
    return std::unique_ptr<Stream>(std::move(stream));
  }

  std::shared_ptr<Connection> conn_;
  SinkFacts sink_;
};

class PulseHost : public Host {
 public:
  explicit PulseHost(std::string client) : conn_(std::make_shared<Connection>(std::move(client))) {}

  std::unique_ptr<Device> default_output() override {
    if (!conn_->ensure_connected()) return nullptr;
    LoopLock lock(conn_->loop());
    // The audio thread asks twice a second whether the default device moved: while the server
    // reports no change, the answer it gave last still holds.
    if (known_ && known_changes_ == conn_->changes()) return std::make_unique<PulseDevice>(conn_, *known_);
    const std::uint64_t changes = conn_->changes();
    struct Query {
      pa_threaded_mainloop* loop = nullptr;
      std::string default_sink;
      SinkFacts sink;
      bool found = false;
    } q;
    q.loop = conn_->loop();
    conn_->wait(pa_context_get_server_info(
        conn_->context(),
        [](pa_context*, const pa_server_info* i, void* d) {
          auto* qq = static_cast<Query*>(d);
          if (i && i->default_sink_name) qq->default_sink = i->default_sink_name;
          pa_threaded_mainloop_signal(qq->loop, 0);
        },
        &q));
    if (q.default_sink.empty()) return nullptr;
    conn_->wait(pa_context_get_sink_info_by_name(
        conn_->context(), q.default_sink.c_str(),
        [](pa_context*, const pa_sink_info* i, int eol, void* d) {
          auto* qq = static_cast<Query*>(d);
          if (i && eol == 0) {
            qq->sink.name = i->name ? i->name : "";
            qq->sink.monitor = i->monitor_source_name ? i->monitor_source_name : "";
            qq->sink.rate = i->sample_spec.rate;
            qq->sink.channels = i->sample_spec.channels;
            qq->found = true;
          }
          pa_threaded_mainloop_signal(qq->loop, 0);
        },
        &q));
    if (!q.found) {
      known_.reset();
      return nullptr;
    }
    known_ = q.sink;
    known_changes_ = changes;
    return std::make_unique<PulseDevice>(conn_, std::move(q.sink));
  }

 private:
  std::shared_ptr<Connection> conn_;
  // The default sink as last asked for, and the connection's change count then (lock held).
  std::optional<SinkFacts> known_;
  std::uint64_t known_changes_ = 0;
};

}  // namespace

std::shared_ptr<Host> make_pulse_host(const char* client_name) {
  return std::make_shared<PulseHost>(client_name);
}

}  // namespace nuvra::audio::output
