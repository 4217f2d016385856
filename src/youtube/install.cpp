/*
 * Hooks the YouTube account into the application at start-up: it registers the shared Youtube
 * object, then the commands and the two ports that reach it through the app. Nothing is loaded
 * here; the account file is read later, from the restore hook.
 */
#include "youtube/install.h"

#include <memory>

#include "handoff/handoff.h"
#include "library/library_hooks.h"
#include "state/state_part.h"
#include "state/state_store.h"
#include "youtube/account_store.h"
#include "youtube/commands.h"
#include "youtube/links.h"
#include "youtube/youtube.h"

namespace nuvra {

Result<void> install_youtube(Install& in) {
  in.app.manage(std::make_shared<Youtube>());
  register_youtube_commands(in.commands);
  in.app.provide(YoutubeQueueMark{.clear = [](App& app) { youtube::youtube_clear_loaded(app); }});
  in.app.provide(HandoffYoutube{
      .list_title = [](App& app) -> std::optional<std::string> {
        auto* s = app.try_state<Youtube>();
        if (!s) return std::nullopt;
        const auto status = youtube::youtube_status(*s, youtube::youtube_settings());
        if (!status.loaded) return std::nullopt;
        // The account's own lists are searched before the pinned ones, so their title wins when
        // both hold the loaded id.
        for (const auto* lists : {&status.lists, &status.pinned})
          for (const auto& l : *lists)
            if (l.id == *status.loaded) return l.title;
        return std::nullopt;
      },
      .video_id = [](const std::string& link) { return youtube::youtube_video_id(link); }});
  // The account is read once the state file has been restored.
  App* app = &in.app;
  // The hook runs after this function has returned, so it keeps the App pointer and not a
  // reference to `in`.
  add_state_part(in.app, StatePart{.restore = [app](const Persisted&) { youtube::load_youtube_account(*app); }});
  return {};
}

}  // namespace nuvra
