/*
 * Keeps queue titles equal to the captions built from the files' tags, after a single write or in
 * a pass over the queue. Both paths retitle first, then announce the change and request a save.
 */
#include "tags/write_tags.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/log.h"
#include "playlist/playlist.h"
#include "playlist/queue_events.h"
#include "tags/files/read_tags.h"
#include "tags/files/text.h"
#include "tags/files/write_tag_file.h"

namespace nuvra {

Result<std::string> write_tags(App& app, const std::string& path, const Tags& tags) {
  if (auto r = write_tags_to_file(path, tags); !r) return r.take_error();
  // The caption comes from the file as read back, since the stored text can differ from the fields
  // passed in, for example by trimming.
  const Tags read = read_tags(path, app.port<ContainerTagReading>().read);
  const std::string caption = tag_caption(read, path);
  app.state<Playlist>().retitle(path, caption);
  emit_playlist_changed(app);
  request_save(app);
  return caption;
}

void fix_tag_captions(App& app) {
  Playlist& playlist = app.state<Playlist>();
  const PlaylistSnapshot snapshot = playlist.snapshot();
  const ContainerTagReader& container = app.port<ContainerTagReading>().read;
  std::size_t changed = 0;
  for (const auto& entry : snapshot.entries) {
    if (entry.source != EntrySource::Local) continue;
    const std::string caption = tag_caption(read_tags(entry.path, container), entry.path);
    // Skipping equal titles lets a pass that changes nothing end without an event or a save.
    if (caption == entry.title) continue;
    playlist.retitle(entry.path, caption);
    ++changed;
  }
  if (changed == 0) return;
  log::info("nuvra_lib::tags", "podpisy ze znaczników: poprawiono " + std::to_string(changed));
  emit_playlist_changed(app);
  request_save(app);
}

void spawn_caption_fix(App& app) {
  try {
    // The detached thread holds a reference to app, which must outlive it.
    std::thread([&app] { fix_tag_captions(app); }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "nie mogę uruchomić poprawiania podpisów: %s\n", e.what());
    std::abort();  // like every thread of start-up
  }
}

}  // namespace nuvra
