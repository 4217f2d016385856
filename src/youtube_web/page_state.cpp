/*
 * Carries the playback state from the page to the program inside the document title.
 * page_state_script fills the two placeholders of the script; in the page, the script appends the
 * marker and a JSON state to the title; read_page_title cuts the title at the marker and passes
 * the rest to read_state. The script spells the marker out for itself, so it must stay equal to
 * kStateMarker, and its keys must stay those that read_state asks for.
 */
#include "youtube_web/page_state.h"

#include "common/strict_json.h"

namespace nuvra::youtube_web {
namespace {

// The placeholders stand without quotes because their replacements bring their own. Each report
// first cuts off the previous marker and state, so they do not pile up: "Song" becomes "Song", the
// marker and {"p":12.5,...}, and the next run starts from "Song" again. A duration that is not
// finite is sent as 0, which also keeps stuckAtEnd from firing. With d = 200 and p = 199.4 the
// rest is 0.6 s, so a playing video that lacks data there counts as ended after 2000 ms without
// movement.
constexpr std::string_view kScript = R"JS((() => {
  const MARKER = ' \u2063nuvra:';
  const CORE = MARKER.slice(1);
  const SITE = %SITE%;
  const DOMAIN = %DOMAIN%;
  if (window.top !== window) return;
  const host = location.hostname.toLowerCase();
  if (location.origin !== SITE && host !== DOMAIN && !host.endsWith('.' + DOMAIN)) return;
  const two = (n) => Math.round(n * 100) / 100;
  // Where the video last stood, since when, and whether it was paused there. A video that reached
  // a place within its last second while playing (a seek during play counts), still plays, and has
  // not moved from it for two seconds with no data ahead is at its end even though its element never
  // says so: WebKit's media player can stall there after a seek close to the end, and the queue
  // would wait on it for good. One that was paused there is left alone: a play that reaches the
  // previous page while the next one loads must not end anything.
  let still = { video: null, p: -1, since: 0, paused: false };
  const stuckAtEnd = (video, p, d) => {
    const now = performance.now();
    if (still.video !== video || still.p !== p) still = { video, p, since: now, paused: false };
    if (video.paused) still.paused = true;
    return !still.paused && d > 0 && p > 0 && d - p <= 1 && video.readyState < 3 && now - still.since >= 2000;
  };
  const report = () => {
    const video = document.querySelector('video.html5-main-video') || document.querySelector('video');
    const player = document.getElementById('movie_player');
    let state = null;
    if (video) {
      const p = two(Number(video.currentTime) || 0);
      const d = Number.isFinite(video.duration) ? two(video.duration) : 0;
      const ended = video.ended || stuckAtEnd(video, p, d);
      state = { p, d, playing: !video.paused && !ended, ended,
                ad: !!player && player.classList.contains('ad-showing') };
    }
    const title = document.title;
    const at = title.indexOf(CORE);
    let base = at < 0 ? title : title.slice(0, at);
    if (at > 0 && base.endsWith(' ')) base = base.slice(0, -1);
    const next = base + MARKER + JSON.stringify(state);
    // The title reads back with its white space collapsed: compare it that way, or it would be
    // written again every time.
    if (title !== next.replace(/[\t\n\f\r ]+/g, ' ').trim()) document.title = next;
  };
  setInterval(report, 500);
  // The media events report at once (they do not bubble: caught on their way down): an end, a
  // pause or a seek does not wait for the next poll, which a hidden or busy page runs late.
  for (const name of ['play', 'playing', 'pause', 'seeked', 'ended', 'durationchange', 'emptied'])
    document.addEventListener(name, report, true);
})();)JS";

// Replaces the first occurrence only, which is enough because each placeholder stands once in the
// script. A text without it comes back unchanged.
std::string replace(std::string text, std::string_view what, const std::string& with) {
  auto at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

std::optional<Reported> read_state(std::string_view text) {
  auto json = parse_strict_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  const Json& j = *json;
  auto number = [&](const char* key) -> std::optional<double> {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  };
  auto flag = [&](const char* key) -> std::optional<bool> {
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
  };
  auto p = number("p"), d = number("d");
  auto playing = flag("playing"), ended = flag("ended"), ad = flag("ad");
  if (!p || !d || !playing || !ended || !ad) return std::nullopt;
  return Reported{*p, *d, *playing, *ended, *ad};
}

}  // namespace

TitleReport read_page_title(std::string_view title) {
  // The marker without its leading space, which is one byte, so that it is also found at the very
  // start of a title.
  constexpr std::string_view core = kStateMarker.substr(1);
  TitleReport r;
  std::string_view visible = title;
  auto at = title.find(core);
  if (at != std::string_view::npos) {
    visible = title.substr(0, at);
    // Takes off just the one space that belongs to the marker.
    if (!visible.empty() && visible.back() == ' ') visible.remove_suffix(1);
    r.state = read_state(title.substr(at + core.size()));
  }
  r.label = visible.empty() ? "YouTube" : std::string(visible);
  return r;
}

std::string page_state_script(std::string_view site_origin, std::string_view domain) {
  std::string s(kScript);
  // dump() adds the quotes and escapes quotes and backslashes inside the value, so the value
  // cannot end the script's string early.
  s = replace(std::move(s), "%SITE%", Json(std::string(site_origin)).dump());
  return replace(std::move(s), "%DOMAIN%", Json(std::string(domain)).dump());
}

// The payload has the same five keys each time, and `error` is null in all of them.
Json tube_state(double position, double duration, bool playing, bool ended) {
  Json j = Json::object();
  j["position"] = position;
  j["duration"] = duration;
  j["playing"] = playing;
  j["ended"] = ended;
  j["error"] = nullptr;
  return j;
}

}  // namespace nuvra::youtube_web
