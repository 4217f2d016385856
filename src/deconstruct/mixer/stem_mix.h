#pragma once
// The stem mixer: plays the stems of one cache entry in place of the decoded track, each with its
// own level, mute and solo. The engine's decoder thread calls read() for every decoded block; the
// window's requests change the controls with relaxed atomic stores while it plays.
//
// read() takes no lock and allocates nothing: the readers belong to whichever call holds the
// busy flag (in practice the one decoder thread); a second, overlapping call finds it taken and
// leaves its block silent instead of waiting. Every buffer is made when the mix is opened.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/engine/stem_source.h"
#include "common/json.h"
#include "common/result.h"
#include "deconstruct/cache/analysis.h"

namespace nuvra::deconstruct {

inline constexpr float kMaxStemLevel = 1.5f;

// One stem's setting.
struct Control {
  StemDef def;
  std::atomic<float> level{1.0f};
  std::atomic<bool> muted{false};
  std::atomic<bool> solo{false};

  // Stores the level clamped to 0 … 1.5 (NaN counts as 0).
  void set_level(float v);
  float get_level() const { return level.load(std::memory_order_relaxed); }
  bool is_muted() const { return muted.load(std::memory_order_relaxed); }
  bool is_solo() const { return solo.load(std::memory_order_relaxed); }
};

// A copy of one control's values.
struct ControlValues {
  StemDef def;
  float level = 1.0f;
  bool muted = false;
  bool solo = false;
};

// {"id","kind","parent","hz","level","muted","solo"}; parent and hz as null when absent, a level
// that is not finite as null.
Json to_json(const ControlValues& c);

class StemMix final : public audio::StemSource {
 public:
  // Opens every stem file for reading. Error: "nie mogę otworzyć ścieżki {path}: {error}" for
  // the first that cannot be opened (the others are closed again).
  static Result<std::shared_ptr<StemMix>> open(const std::vector<StemDef>& stems,
                                               const std::vector<std::filesystem::path>& paths,
                                               std::uint64_t frames);
  ~StemMix() override;

  std::span<Control> controls() { return {controls_.get(), count_}; }
  std::span<const Control> controls() const { return {controls_.get(), count_}; }
  Control* find(std::string_view id);
  std::vector<ControlValues> values() const;
  // Level 1.0, not muted, not solo for every stem.
  void reset();

  void set_active(bool on) { active_.store(on, std::memory_order_relaxed); }
  bool active() const { return active_.load(std::memory_order_relaxed); }
  std::uint64_t frames() const { return frames_; }

  void read(std::uint64_t frame, std::size_t channels, std::span<float> block) override;
  // A tenth of a second: with the sound server's own buffer behind it, control changes are heard
  // about a quarter second later, and the decoder (woken every 20 ms) still keeps well ahead.
  std::optional<std::chrono::duration<double>> max_lead() const override {
    return std::chrono::duration<double>(0.1);
  }

 private:
  struct Reader;
  StemMix() = default;
  void mix_stem(Reader& r, float target, std::uint64_t frame, std::size_t channels, std::span<float> block);

  std::unique_ptr<Control[]> controls_;
  std::unique_ptr<Reader[]> readers_;
  std::size_t count_ = 0;
  std::atomic<bool> active_{true};
  std::uint64_t frames_ = 0;
  std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
};

}  // namespace nuvra::deconstruct
