#pragma once
// Records the monitor of a null sink through parec while a test acts, as interleaved stereo
// floats, so that what was played can be measured afterwards.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nuvra::testing {

// Records the monitor of `sink` for as long as it lives, so that a test can act while it listens.
class MonitorRecorder {
 public:
  // `latency_msec` 0 records at the server's default latency, as a plain recorder or level meter
  // does; the sink then keeps as much queued as it may.
  MonitorRecorder(const std::string& sink, std::uint32_t rate, int latency_msec = 20) {
    const std::string latency = latency_msec > 0 ? " --latency-msec=" + std::to_string(latency_msec) : "";
    const std::string cmd = "timeout 120 parec -d " + sink + ".monitor --raw --format=float32le --channels=2" +
                            latency + " --rate=" + std::to_string(rate) + " 2>/dev/null";
    pipe_ = popen(cmd.c_str(), "r");
    if (pipe_)
      reader_ = std::thread([this] {
        float buf[1024];
        std::size_t n;
        while (!stop_ && (n = std::fread(buf, sizeof(float), 1024, pipe_)) > 0) {
          std::lock_guard lock(m_);
          samples_.insert(samples_.end(), buf, buf + n);
          frames_ = samples_.size() / 2;
        }
      });
  }
  ~MonitorRecorder() { finish(); }

  bool ok() const { return pipe_ != nullptr; }
  std::size_t frames() const { return frames_.load(); }
  // The left channel of frame i.
  float left(std::size_t i) const {
    std::lock_guard lock(m_);
    return samples_[i * 2];
  }
  // Frames in [from, frames()) louder than `level` on either channel.
  std::size_t loud_since(std::size_t from, float level) const {
    std::lock_guard lock(m_);
    std::size_t n = 0;
    for (std::size_t i = from * 2; i + 1 < samples_.size(); i += 2)
      if (std::fabs(samples_[i]) > level || std::fabs(samples_[i + 1]) > level) ++n;
    return n;
  }
  // Whether the last `frames` frames are all quieter than `level`.
  bool quiet_tail(std::size_t frames, float level) const {
    std::lock_guard lock(m_);
    if (samples_.size() < frames * 2) return false;
    for (std::size_t i = samples_.size() - frames * 2; i < samples_.size(); ++i)
      if (std::fabs(samples_[i]) > level) return false;
    return true;
  }
  void finish() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (pipe_) pclose(pipe_);
    pipe_ = nullptr;
  }

  // A copy of the left channel of frames [from, to).
  std::vector<float> left_range(std::size_t from, std::size_t to) const {
    std::lock_guard lock(m_);
    std::vector<float> out;
    for (std::size_t i = from; i < to && i * 2 < samples_.size(); ++i) out.push_back(samples_[i * 2]);
    return out;
  }

 private:
  FILE* pipe_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  mutable std::mutex m_;
  std::vector<float> samples_;
  std::atomic<std::size_t> frames_{0};
};

}  // namespace nuvra::testing
