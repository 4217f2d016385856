/*
 * Turns queue entries into the tracks of a handoff offer and an offer into its JSON manifest. The
 * file system is asked only when an entry is converted; the manifest uses the stored fields alone,
 * so it shows the sizes found at that moment.
 */
#include "handoff/served_list.h"

#include <cmath>

#include "common/path_text.h"
#include "playlist/file_probe.h"

namespace nuvra {

std::optional<HandoffTrack> track_from_entry(const Entry& entry, const YoutubeVideoId& video_id) {
  switch (entry.source) {
    case EntrySource::Local: {
      std::filesystem::path path(text_to_path(entry.path));  // the file system's bytes
      std::error_code ec;
      auto status = std::filesystem::status(path, ec);
      // The error_code overloads give an empty result instead of an exception, also when the file
      // vanishes between this check and the size query below.
      if (ec || !std::filesystem::is_regular_file(status) || path.filename().empty()) return std::nullopt;
      auto size = std::filesystem::file_size(path, ec);
      if (ec) return std::nullopt;
      return HandoffTrack{path_text(path.filename()), entry.title, path, std::nullopt, entry.duration, size};
    }
    case EntrySource::Youtube: {
      // Calling an empty std::function would throw, so without a callback a YouTube entry is
      // turned down.
      auto id = video_id ? video_id(entry.path) : std::nullopt;
      if (!id) return std::nullopt;
      return HandoffTrack{"", entry.title, std::filesystem::path(entry.path), *id, entry.duration, 0};
    }
    case EntrySource::Spotify:
    case EntrySource::Stream:
      return std::nullopt;
  }
  return std::nullopt;
}

Json manifest_json(const ServedList& list) {
  Json tracks = Json::array();
  for (const auto& t : list.tracks) {
    // JSON has no NaN or infinity, hence the null for such a duration.
    Json j{{"name", t.name},
           {"title", t.title},
           {"duration", std::isfinite(t.duration) ? Json(t.duration) : Json(nullptr)},
           {"size", t.size}};
    if (t.youtube) j["youtube"] = *t.youtube;
    tracks.push_back(std::move(j));
  }
  return Json{{"name", list.name}, {"tracks", std::move(tracks)}};
}

}  // namespace nuvra
