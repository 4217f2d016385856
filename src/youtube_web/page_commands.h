#pragma once
// The program-to-page direction of the YouTube web window: the transport commands that the windows
// send to the screen's player (`tube:command`), turned into short scripts for the watch page.
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace nuvra::youtube_web {

// Pauses the first video element of the page, if there is one.
inline constexpr std::string_view kPauseAnyVideo = "document.querySelector('video')?.pause()";

// The backend's reading of a `tube:command` payload; other keys are ignored.
struct TubeCommand {
  std::string kind;
  double seconds = 0;  // 0 when absent
  double value = 0;    // 0 when absent
};

// None when the payload is not an object, has no string `kind`, or has a `seconds` or `value`
// that is not a number.
std::optional<TubeCommand> read_tube_command(const Json& payload);

// The script for a transport kind ("play", "pause", "stop", "seek", "volume"); none for every
// other kind and for a seek or volume whose number is not finite. Numbers go in as plain decimals.
std::optional<std::string> youtube_page_script(const TubeCommand& command);

// A number as the scripts write it: plain decimal notation, the shortest that reads back the same.
std::string plain_decimal(double value);

}  // namespace nuvra::youtube_web
