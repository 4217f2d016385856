/*
 * Offers the play queue to a phone and serves it from a background thread. start turns the queue
 * into a fixed list, opens a listener, puts address and token into a QR link and hands socket and
 * list to the server thread. That thread and the Handoff object are linked by an atomic stop flag,
 * which a later start or stop raises. When the phone finishes, finish_handoff matches what is
 * current then against the fixed list.
 */
#include "handoff/handoff.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "audio/engine/engine.h"
#include "common/path_text.h"
#include "handoff/qr_svg.h"
#include "library/library.h"
#include "handoff/token.h"
#include "platform/child_process.h"
#include "platform/log.h"
#include "platform/tasks.h"
#include "playlist/playlist.h"

namespace nuvra {
namespace {

constexpr const char* kLog = "nuvra_lib::handoff";

// A listening TCP socket on the address with a port chosen by the system, and that port.
Result<std::pair<int, uint16_t>> open_listener(const std::string& address) {
  // The port stays 0, which lets the system choose a free one; getsockname below reads it back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
    return fail("nie mogę otworzyć portu: " + std::string(std::strerror(EINVAL)));
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("nie mogę otworzyć portu: " + std::string(std::strerror(errno)));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) {
    // close may overwrite errno, so the cause is saved first.
    int err = errno;
    ::close(fd);
    return fail("nie mogę otworzyć portu: " + std::string(std::strerror(err)));
  }
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
    int err = errno;
    ::close(fd);
    return fail(std::strerror(err));
  }
  return std::make_pair(fd, ntohs(bound.sin_port));
}

}  // namespace

Json to_json(const HandoffOffer& o) {
  return Json{{"name", o.name}, {"qr", o.qr}, {"address", o.address}, {"tracks", o.tracks},
              {"skipped", o.skipped}};
}

// Fills in just the sources the caller left empty. The defaults look objects up at call time, so
// an app without a Playlist, Library or engine gives an empty queue, no name or position 0.
Handoff::Handoff(HandoffSources sources) : sources_(std::move(sources)) {
  if (!sources_.queue)
    sources_.queue = [](App& app) {
      auto* pl = app.try_state<Playlist>();
      return pl ? pl->snapshot() : PlaylistSnapshot{};
    };
  if (!sources_.active_list_name)
    sources_.active_list_name = [](App& app) -> std::optional<std::string> {
      auto* library = app.try_state<Library>();
      return library ? library->active_name() : std::nullopt;
    };
  if (!sources_.playback)
    sources_.playback = [](App& app) {
      auto* engine = app.try_state<audio::Engine>();
      if (!engine) return PlaybackPoint{};
      const audio::AudioState s = engine->snapshot();
      return PlaybackPoint{s.position, s.finished};
    };
  if (!sources_.local_address)
    sources_.local_address = [] { return local_network_address(default_address_probes()); };
  if (!sources_.new_token) sources_.new_token = new_handoff_token;
}

void Handoff::stop() {
  std::shared_ptr<std::atomic<bool>> flag;
  {
    std::lock_guard lock(m_);
    // The flag is taken out under the lock, so a second stop finds nothing and does nothing.
    flag = std::move(stop_);
    stop_.reset();
  }
  if (flag) flag->store(true);
}

std::string handoff_list_name(App& app, const HandoffSources& s) {
  if (s.active_list_name)
    if (auto name = s.active_list_name(app)) return *name;
  if (auto title = app.port<HandoffYoutube>().list_title(app)) return *title;
  return "Z komputera";
}

Result<HandoffOffer> Handoff::start(App& app) {
  stop();

  const PlaylistSnapshot queue = sources_.queue(app);
  auto list = std::make_shared<ServedList>();
  // Entries that yield no track are dropped, so positions in the served list can differ from those
  // in the queue.
  for (const auto& entry : queue.entries)
    if (auto track = track_from_entry(entry, app.port<HandoffYoutube>().video_id)) list->tracks.push_back(*track);
  if (list->tracks.empty()) return fail("lista jest pusta albo jej plików nie ma już na dysku");

  auto ip = sources_.local_address();
  if (!ip) return fail("komputer nie jest podłączony do sieci lokalnej");

  // The listener comes before the QR code because the link contains the port the system chose.
  // Until the server thread has started, an early return has to close fd.
  auto listener = open_listener(sources_.listen_address);
  if (!listener) return listener.take_error();
  const int fd = listener->first;

  list->token = sources_.new_token();
  HandoffOffer offer;
  offer.address = *ip + ":" + std::to_string(listener->second);
  list->name = handoff_list_name(app, sources_);
  auto qr = render_qr_svg("nuvra-handoff://" + offer.address + "/" + list->token);
  if (!qr) {
    ::close(fd);
    return qr.take_error();
  }
  offer.name = list->name;
  offer.qr = std::move(*qr);
  offer.tracks = list->tracks.size();
  // With 10 queue entries and 8 offered tracks, this is 2.
  offer.skipped = queue.entries.size() - list->tracks.size();

  // Each start makes its own flag, so raising an old one cannot end a newer server.
  auto flag = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(m_);
    stop_ = flag;
  }
  // A track's body goes out through the kernel's file-to-socket copy, which has no way to ask
  // for EPIPE without the signal: a phone that goes away mid-track must not end the player.
  platform::ignore_sigpipe();
  auto ctx = std::make_shared<ServerContext>();
  ctx->list = list;
  ctx->stop = flag;
  ctx->limits = sources_.limits;
  // The callback holds its own copy of the sources and a share of the list, so it does not depend
  // on this Handoff. The App is held by bare pointer and must outlive the server thread.
  HandoffSources sources = sources_;
  App* app_ptr = &app;
  ctx->finish = [app_ptr, sources, list] { return finish_handoff(*app_ptr, sources, *list); };
  if (!tasks::spawn_thread("nuvra-handoff", [fd, ctx] { serve_handoff(fd, ctx); })) {
    ::close(fd);
    return fail(std::strerror(EAGAIN));
  }
  log::info(kLog, "przeniesienie na telefon: " + offer.address);
  return offer;
}

Json finish_handoff(App& app, const HandoffSources& sources, const ServedList& list) {
  const PlaylistSnapshot queue = sources.queue(app);
  const PlaybackPoint playback = sources.playback ? sources.playback(app) : PlaybackPoint{};
  Json current = nullptr;
  double position = 0;
  if (queue.current && *queue.current < queue.entries.size()) {
    const std::filesystem::path playing(text_to_path(queue.entries[*queue.current].path));
    // Matching goes by path, as indexes shift when entries are dropped: in a queue A, missing, C
    // with C current, the queue index is 2 and the reply is 1. The first match wins, and no match
    // leaves null.
    for (std::size_t i = 0; i < list.tracks.size(); ++i)
      if (list.tracks[i].path == playing) {
        current = i;
        position = list.tracks[i].youtube || playback.finished ? 0.0 : playback.position;
        break;
      }
  }
  app.emit("handoff:done", nullptr);
  return Json{{"current", current}, {"position", position}};
}

}  // namespace nuvra
