/*
 * Reads pasted text as a playlist or video and acts on it. A pin command parses the link, answers
 * at once and leaves the title lookup to a thread, which then appends a video to the queue or
 * stores a playlist among the account's pins. A playlist read by the player arrives as Given
 * items, which become queue entries and replace the queue. Changes to the pins are made under
 * account_mutex and saved after it is released.
 */
#include "youtube/links.h"

#include "common/utf8.h"
#include "platform/log.h"
#include "playlist/queue_events.h"
#include "settings/language.h"
#include "sources/catalogue_client.h"
#include "youtube/account_store.h"
#include "youtube/data_api.h"
#include "youtube/list_loading.h"
#include "youtube/oauth/job_thread.h"
#include "youtube/oauth/percent.h"
#include "youtube/oauth/service_answer.h"

namespace nuvra::youtube {

namespace {

bool id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string host_of(const std::string& origin) {
  const std::size_t scheme = origin.find("://");
  std::string host = scheme == std::string::npos ? origin : origin.substr(scheme + 3);
  if (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

std::string watch_page(const std::string& id, const YoutubeSettings& settings) {
  return settings.site + "/watch?v=" + id;
}

}  // namespace

// In "watch?v=abcdef12345&t=3" the marker "v=" is found at 6, the id starts at 8 and the run stops
// at the "&" at 19, giving 11 characters. Only the first occurrence counts: when its run is too
// short, later ones are not tried.
std::optional<std::string> id_after(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t end = at + marker.size();
  while (end < text.size() && id_char(text[end])) ++end;
  const std::size_t start = at + marker.size();
  if (end - start < 6) return std::nullopt;
  return std::string(text.substr(start, end - start));
}

std::optional<YoutubeLink> parse_youtube_link(std::string_view raw, const std::string& short_link) {
  const std::string_view text = trim_unicode_view(raw);
  if (text.empty()) return std::nullopt;
  // Tested first, so a video address that also carries a list is read as the playlist. When that
  // list starts with "RD" the test fails and the "v=" in the same address makes it a video.
  if (auto list = id_after(text, "list="); list && !list->starts_with("RD"))
    return YoutubeLink{YoutubeLink::Kind::Playlist, *list};
  for (const std::string& marker : {std::string("v="), host_of(short_link) + "/", std::string("/shorts/"),
                                    std::string("/embed/")})
    if (auto video = id_after(text, marker)) return YoutubeLink{YoutubeLink::Kind::Video, *video};
  // Each character must be an id character, so an address with a ":" or "/" never passes as a bare
  // id. "PLabcdefghi" has 11 characters and is a playlist, "abcdefghijk" is a video.
  if (text.size() >= 11 && std::all_of(text.begin(), text.end(), id_char)) {
    const bool list = text.starts_with("PL") || text.starts_with("UU") || text.starts_with("LL");
    return YoutubeLink{list ? YoutubeLink::Kind::Playlist : YoutubeLink::Kind::Video, std::string(text)};
  }
  return std::nullopt;
}

std::optional<std::string> youtube_video_id(const std::string& link) {
  auto parsed = parse_youtube_link(link, youtube_settings().short_link);
  if (!parsed || parsed->kind != YoutubeLink::Kind::Video) return std::nullopt;
  return parsed->id;
}

std::optional<std::string> oembed_title(const std::string& page, const YoutubeSettings& settings) {
  // A copy, so the shorter limits apply to this lookup alone. The two partial time-outs are only
  // ever lowered to the deadline, never raised.
  sources::AgentOptions agent = settings.agent;
  agent.deadline = settings.oembed_deadline;
  agent.connect_timeout = std::min(agent.connect_timeout, settings.oembed_deadline);
  agent.read_timeout = std::min(agent.read_timeout, settings.oembed_deadline);
  sources::WebRequest get;
  // The page address travels as a query value, so its own "?" and "=" must be encoded. The worded
  // status error is not shown to anyone, since a failure here just means no title.
  auto answer = oauth::read_service_answer(
      sources::web_request(settings.oembed_site + "/oembed?format=json&url=" + oauth::percent_encode(page), get, agent),
      [](long status, const std::string&) { return fail("status " + std::to_string(status)); });
  if (!answer || !answer->is_object()) return std::nullopt;
  auto title = answer->find("title");
  if (title == answer->end() || !title->is_string()) return std::nullopt;
  return truncate_chars(title->get<std::string>(), 80);
}

// Runs on the command's side and does no network work itself. Text that is no link sets the error
// and starts nothing; a valid link clears the error of an earlier command.
Json youtube_pin(App& app, const std::string& url) {
  auto& s = app.state<Youtube>();
  const YoutubeSettings settings = youtube_settings();
  auto link = parse_youtube_link(url, settings.short_link);
  if (!link) {
    set_youtube_error(s, localized(app, "to nie wygląda na adres playlisty ani filmu z YouTube",
                                   "that does not look like a YouTube playlist or video address"));
    emit_youtube_changed(app);
    return status_json(app);
  }
  set_youtube_error(s, std::nullopt);
  set_youtube_progress(app, "titles", 0, 1);
  // The answer is the status the command left: the thread may end before the command does.
  Json answer = status_json(app);
  // Counted before the thread starts, because pin_youtube_link takes one off at its end. When no
  // thread starts, nobody else would do that, so the count is taken back here.
  s.pins.fetch_add(1);
  if (!oauth::start_job(nullptr, "youtube-pin", kLog, [&app, l = *link] { pin_youtube_link(app, l); })) {
    s.pins.fetch_sub(1);
    clear_youtube_progress(app);
    return status_json(app);
  }
  return answer;
}

// The body of the pin thread. The title is fetched before account_mutex is taken, so a slow answer
// does not block others who need the account. A failed lookup does not stop the pin; the fallback
// title is used.
void pin_youtube_link(App& app, const YoutubeLink& link) {
  const YoutubeSettings settings = youtube_settings();
  const bool video = link.kind == YoutubeLink::Kind::Video;
  const std::string page = video ? watch_page(link.id, settings) : settings.site + "/playlist?list=" + link.id;
  // A video with id "abcdefghijk" becomes "Film abcdefghijk" or "Video abcdefghijk" by language,
  // while a playlist shows just the first 12 characters of its id.
  const std::string fallback = video ? localized(app, "Film", "Video") + " " + link.id
                                     : localized(app, "Playlista", "Playlist") + " " + truncate_chars(link.id, 12);
  const std::string title = oembed_title(page, settings).value_or(fallback);
  if (video) {
    // At the end of the queue, as one change; what plays (the current entry) goes on playing.
    append_entries(app, {Entry{page, title, 0, EntrySource::Youtube}});
  } else {
    auto& s = app.state<Youtube>();
    {
      std::lock_guard lock(s.account_mutex);
      // Pinning the same list again renews its title in place, so its position and count stay and
      // no second pin appears. A new pin starts with count 0, as the lookup yields only a title.
      auto it = std::find_if(s.account.pinned.begin(), s.account.pinned.end(),
                             [&](const List& l) { return l.id == link.id; });
      if (it != s.account.pinned.end()) it->title = title;
      else s.account.pinned.push_back({link.id, title, 0});
    }
    save_youtube_account(app);
  }
  set_youtube_progress(app, "titles", 1, 1);
  clear_youtube_progress(app);
  // Matches the fetch_add in youtube_pin and comes last, so the pin counts as running until its
  // result is stored and the progress cleared.
  app.state<Youtube>().pins.fetch_sub(1);
}

// An id that is not pinned removes nothing, but the account is still saved and the change
// announced.
Json youtube_unpin(App& app, const std::string& id) {
  auto& s = app.state<Youtube>();
  {
    std::lock_guard lock(s.account_mutex);
    std::erase_if(s.account.pinned, [&](const List& l) { return l.id == id; });
  }
  save_youtube_account(app);
  emit_youtube_changed(app);
  return status_json(app);
}

std::vector<Entry> adopted_entries(const std::vector<Given>& tracks, const YoutubeSettings& settings) {
  std::vector<Entry> entries;
  entries.reserve(tracks.size());
  for (const Given& g : tracks) {
    // Skipped items leave no gap: three tracks of which one has an unfit id give two entries, in
    // the order of the rest.
    if (!is_video_id(g.id)) continue;
    entries.push_back(Entry{watch_page(g.id, settings), g.title.empty() ? "Film " + g.id : g.title, g.duration,
                            EntrySource::Youtube});
  }
  return entries;
}

void youtube_adopt(App& app, const std::string& list, const std::vector<Given>& tracks) {
  // With no items at all the present queue is left alone, and only the progress is cleared.
  if (tracks.empty()) {
    log::warn(kLog, "odtwarzacz nie podał żadnych pozycji playlisty " + list);
    clear_youtube_progress(app);
    return;
  }
  std::vector<Entry> entries = adopted_entries(tracks, youtube_settings());
  log::info(kLog, "z odtwarzacza: " + std::to_string(entries.size()) + " pozycji playlisty " + list);
  replace_playlist_with_youtube(app, list, std::move(entries));
  clear_youtube_progress(app);
}

}  // namespace nuvra::youtube

namespace nuvra {

Result<youtube::Given> JsonDecode<youtube::Given>::decode(const Json& v) {
  youtube::Given g;
  // Absent optional values become "" and 0 below. The empty title is what later makes
  // adopted_entries use "Film" and the id.
  std::optional<std::string> title;
  std::optional<double> duration;
  std::vector<RecordField> fields{required_field("id", g.id), optional_field("title", title),
                                  optional_field("duration", duration)};
  if (auto r = decode_record(v, "struct Given", fields); !r) return r.take_error();
  g.title = title.value_or("");
  g.duration = duration.value_or(0);
  return g;
}

}  // namespace nuvra
