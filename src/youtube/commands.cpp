/*
 * Connects the YouTube command names to the functions that carry them out. A call first passes the
 * check in `account_row`, then its row reads the named arguments, and only then does the work
 * begin. The first failure along that path becomes the answer, so a call with a bad argument
 * changes nothing. Most rows pass on the result of the function they call.
 */
#include "youtube/commands.h"

#include "youtube/account_commands.h"
#include "youtube/account_store.h"
#include "youtube/links.h"
#include "youtube/list_loading.h"
#include "youtube/sign_in.h"
#include "youtube/youtube.h"

namespace nuvra {

using namespace youtube;

namespace {

// A row whose handler needs only the account object to exist.
template <class F>
auto account_row(F body) {
  // `body` is captured by copy because the returned handler outlives this call. The handler's call
  // operator is const, so a row's lambda must be callable as const and cannot be `mutable`.
  return [body](Call& c) -> Answer {
    // The result serves as a check and is then dropped; the functions behind the rows fetch the
    // state again from `c.app`.
    if (auto s = c.shared<Youtube>("youtube"); !s) return s.take_error();
    return body(c);
  };
}

}  // namespace

void register_youtube_commands(CommandTable& table) {
  table.add("youtube_status", account_row([](Call& c) -> Answer { return status_json(c.app); }));
  // Both texts are read before the account is touched, so a missing secret cannot leave a new id
  // beside the old secret.
  table.add("youtube_configure", account_row([](Call& c) -> Answer {
              auto id = c.arg<std::string>("clientId");
              if (!id) return id.take_error();
              auto secret = c.arg<std::string>("clientSecret");
              if (!secret) return secret.take_error();
              return youtube_configure(c.app, *id, *secret);
            }));
  table.add("youtube_connect", account_row([](Call& c) -> Answer { return youtube_connect(c.app); }));
  table.add("youtube_disconnect", account_row([](Call& c) -> Answer { return youtube_disconnect(c.app); }));
  table.add("youtube_reload", account_row([](Call& c) -> Answer { return youtube_reload(c.app); }));
  table.add("youtube_load", account_row([](Call& c) -> Answer {
              auto list = c.arg<std::string>("list");
              if (!list) return list.take_error();
              return youtube_load(c.app, *list);
            }));
  table.add("youtube_pin", account_row([](Call& c) -> Answer {
              auto url = c.arg<std::string>("url");
              if (!url) return url.take_error();
              return youtube_pin(c.app, *url);
            }));
  table.add("youtube_unpin", account_row([](Call& c) -> Answer {
              auto id = c.arg<std::string>("id");
              if (!id) return id.take_error();
              return youtube_unpin(c.app, *id);
            }));
  // Unlike the other rows, this one answers with JSON null and not with a status, so a caller
  // cannot take the new state from the answer.
  table.add("youtube_adopt", account_row([](Call& c) -> Answer {
              auto list = c.arg<std::string>("list");
              if (!list) return list.take_error();
              auto tracks = c.arg<std::vector<Given>>("tracks");
              if (!tracks) return tracks.take_error();
              youtube_adopt(c.app, *list, *tracks);
              return Json(nullptr);
            }));
  // The four arguments are required even when `active` is false, although `youtube_progress` then
  // ignores the other three. Range and stage checks are left to that function.
  table.add("youtube_progress", account_row([](Call& c) -> Answer {
              auto active = c.arg<bool>("active");
              if (!active) return active.take_error();
              auto stage = c.arg<std::string>("stage");
              if (!stage) return stage.take_error();
              auto done = c.arg<std::uint64_t>("done");
              if (!done) return done.take_error();
              auto total = c.arg<std::uint64_t>("total");
              if (!total) return total.take_error();
              return youtube_progress(c.app, *active, *stage, *done, *total);
            }));
}

}  // namespace nuvra
