#pragma once
// The page-to-program direction of the YouTube web window: the script that writes the watch page's
// playback state into its document title behind an invisible marker, and the reading of that title.
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace nuvra::youtube_web {

// A space, U+2063 (invisible separator) and "nuvra:". A document title loses its leading white
// space, so a title whose site part is empty starts with the marker's second character.
inline constexpr std::string_view kStateMarker = " \u2063nuvra:";

// What the page script writes behind the marker.
struct Reported {
  double p = 0;  // position, seconds
  double d = 0;  // duration, seconds; 0 when the video has none
  bool playing = false;
  bool ended = false;
  bool ad = false;  // the site's player shows an advert
};

struct TitleReport {
  std::string label;               // the visible part, or "YouTube" when it is empty
  std::optional<Reported> state;   // none: no marker, no video, or text that does not read
};

// Splits a document title into its visible part and the state behind the marker. The state is
// JSON: null, or an object with the five keys of Reported (more keys are ignored), surrounded by
// nothing but white space.
TitleReport read_page_title(std::string_view title);

// The page-state script, run at the start of every document of the view's top frame. It reports
// only on pages of `site_origin` or of `domain` and its subdomains, every 500 ms and at each media
// event of the page, only when something changed. A video that plays but stands still within its
// last second with no data ahead is reported ended. Both values go into the script as JSON strings.
std::string page_state_script(std::string_view site_origin, std::string_view domain);

// The payload of `tube:state`.
Json tube_state(double position, double duration, bool playing, bool ended);

}  // namespace nuvra::youtube_web
