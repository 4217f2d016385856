/*
 * Turns a JSON payload into a TubeCommand, and that into one JavaScript expression. The reader
 * checks types but not kinds, so a kind such as "load" passes it and simply gets no script.
 * Numbers are checked for finiteness and brought into range before they enter the script text.
 */
#include "youtube_web/page_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace nuvra::youtube_web {
namespace {

constexpr std::string_view kMainVideo =
    "document.querySelector('video.html5-main-video') || document.querySelector('video')";

std::string on_video(std::string_view body) {
  return "(v => { " + std::string(body) + " })(" + std::string(kMainVideo) + ")";
}

}  // namespace

std::optional<TubeCommand> read_tube_command(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  auto kind = payload.find("kind");
  if (kind == payload.end() || !kind->is_string()) return std::nullopt;
  TubeCommand c{kind->get<std::string>()};
  for (auto [key, into] : {std::pair{"seconds", &c.seconds}, std::pair{"value", &c.value}}) {
    auto it = payload.find(key);
    if (it == payload.end()) continue;
    if (!it->is_number()) return std::nullopt;
    *into = it->get<double>();
  }
  return c;
}

// Fixed format keeps exponents out: 1e-7 becomes 0.0000001. A finite double needs fewer than 330
// characters this way, so the buffer is long enough.
std::string plain_decimal(double value) {
  if (value == 0) return "0";  // also -0
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::optional<std::string> youtube_page_script(const TubeCommand& c) {
  const std::string video(kMainVideo);
  // The parentheses are needed because `?.` binds tighter than `||`: without them a main video
  // that is found would be returned, not played.
  if (c.kind == "play") return "(" + video + ")?.play()";
  if (c.kind == "pause") return "(" + video + ")?.pause()";
  if (c.kind == "stop") return on_video("if (v) { v.pause(); v.currentTime = 0 }");
  if (c.kind == "seek" && std::isfinite(c.seconds))
    return on_video("if (v) v.currentTime = " + plain_decimal(std::max(c.seconds, 0.0)));
  if (c.kind == "volume" && std::isfinite(c.value))
    return on_video("if (v) v.volume = " + plain_decimal(std::clamp(c.value, 0.0, 1.0)));
  return std::nullopt;
}

}  // namespace nuvra::youtube_web
