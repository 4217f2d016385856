#pragma once
// The loudness and silence scan of a local file when it starts playing: a result measured before in
// this run is applied at once; otherwise the thread nuvra-silence-scan measures the whole file,
// remembers the result and publishes it if the same track is still loaded.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nuvra::audio {

struct EngineShared;

struct ScanResult {
  std::optional<float> gain;        // none: no loudness could be measured
  std::uint64_t silence_frame = 0;  // 0 = none
  bool operator==(const ScanResult&) const = default;
};

// The process-wide memory of measured paths. It never shrinks.
class ScanCache {
 public:
  std::optional<ScanResult> find(const std::string& path) const;
  void put(const std::string& path, ScanResult result);
  static ScanCache& instance();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_ = make_impl();
  static std::shared_ptr<Impl> make_impl();
};

// Called by the track start for a local file it has just loaded, after it reset the silence
// point and the gain and incremented the track generation to `generation`. Returns at once.
void start_scan(const std::string& path, const std::shared_ptr<EngineShared>& shared,
                std::uint64_t generation);

// Publishes a result into the engine if `generation` is still the loaded track's; the gain only
// while level matching is on. One step with respect to the track start's reset.
void publish_scan(EngineShared& shared, std::uint64_t generation, const ScanResult& result);

// The thread body: measures, remembers, publishes.
void run_scan(const std::string& path, const std::shared_ptr<EngineShared>& shared,
              std::uint64_t generation);

}  // namespace nuvra::audio
