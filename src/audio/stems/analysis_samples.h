#pragma once
// The samples file handed to the stem-separation add-on: ".input-<16 hex digits>.f32" in the given
// folder, headerless little-endian f32 stereo frames at the track's own rate, frame i at i / rate
// seconds from the track's timestamp 0. Blocks are written at their offsets as they are decoded, so
// a long track is never held in memory.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string_view>
#include <variant>

#include "audio/stems/cancel_slot.h"
#include "common/result.h"

namespace nuvra::audio {

inline constexpr uint32_t ANALYSIS_MAX_SECONDS = 1200;

struct AnalysisSamples {
  std::filesystem::path path;
  uint32_t sample_rate = 0;
};
struct AnalysisCancelled {};

using AnalysisOutcome = std::variant<AnalysisSamples, AnalysisCancelled, Error>;

// Decodes the whole track (local path or address) into a new samples file in `folder` (created
// when missing). Cancelled and failed calls leave no file behind.
AnalysisOutcome decode_for_analysis(std::string_view track, const std::filesystem::path& folder,
                                    const CancelSlot& cancel);

// Writes every whole frame of `width` interleaved samples as two little-endian f32: the frame's
// first sample, then its second (the first again for mono); further samples are dropped. Flushes.
Result<void> write_stereo_frames(std::span<const float> samples, size_t width, std::ostream& out);

// ".input-" + 16 lower-case hex digits + ".f32".
std::string analysis_file_name(uint64_t number);

}  // namespace nuvra::audio
