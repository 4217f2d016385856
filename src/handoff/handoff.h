#pragma once
// The handoff of the play queue to a phone: `Handoff` is the registered state object (at most one
// running handoff, told to end through its stop flag); `start` makes the offer and starts serving.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/core/app.h"
#include "common/json.h"
#include "common/result.h"
#include "handoff/local_address.h"
#include "handoff/served_list.h"
#include "handoff/server.h"
#include "playlist/playlist_snapshot.h"

namespace nuvra {

struct HandoffOffer {
  std::string name;
  std::string qr;       // SVG markup of the link's QR code
  std::string address;  // "a.b.c.d:port"
  std::size_t tracks = 0;
  std::size_t skipped = 0;
};
Json to_json(const HandoffOffer& o);

// Where the engine's playback stands, as its snapshot computes it.
struct PlaybackPoint {
  double position = 0;  // seconds
  bool finished = false;
};

// The port through which the handoff asks the YouTube account, provided by that feature; without
// it no YouTube entry is offered and the name falls back.
struct HandoffYoutube {
  // The title of the YouTube list loaded into the queue.
  std::function<std::optional<std::string>(App&)> list_title = [](App&) -> std::optional<std::string> {
    return std::nullopt;
  };
  // The video id of a link, none for a link that is not a video.
  YoutubeVideoId video_id = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
};

// What the handoff reads from the features below it. The queue, the library's active list, the
// engine's playback point and the address probe default to the registered objects; tests replace
// them.
struct HandoffSources {
  // The queue; by default the registered Playlist's snapshot.
  std::function<PlaylistSnapshot(App&)> queue;
  // The name of the library's active list.
  std::function<std::optional<std::string>(App&)> active_list_name;
  std::function<PlaybackPoint(App&)> playback;
  // By default the datagram probes of local_network_address.
  LocalAddressProvider local_address;
  // By default 128 bits from the secure generator.
  std::function<std::string()> new_token;
  // The address the server listens on: every local IPv4 address, so the phone can reach it.
  std::string listen_address = "0.0.0.0";
  ServerLimits limits;
};

class Handoff {
 public:
  explicit Handoff(HandoffSources sources = {});

  // Ends a running handoff first, also when the new one then fails.
  Result<HandoffOffer> start(App& app);
  // Tells the running server to end (it notices within its idle pause); does not wait.
  void stop();

  const HandoffSources& sources() const { return sources_; }

 private:
  std::mutex m_;
  std::shared_ptr<std::atomic<bool>> stop_;
  HandoffSources sources_;
};

// The list's name: the active library list, else the loaded YouTube list, else "Z komputera".
std::string handoff_list_name(App& app, const HandoffSources& sources);

// The finish reply: the offered track that is the queue's current entry and where playback stands
// in it; broadcasts `handoff:done`.
Json finish_handoff(App& app, const HandoffSources& sources, const ServedList& list);

}  // namespace nuvra
