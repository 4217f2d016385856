/*
 * Turns a catalogue container into tracks and puts them into the play queue. source_load calls
 * load_source, which picks the loader by the source's name; the Audius and Jamendo loaders here
 * check the id, fetch JSON and map it to items, while archive items and podcasts have loaders
 * elsewhere. The items then become remote tracks that replace the queue. An error at any step
 * before that returns early and leaves the queue alone.
 */
#include "sources/load.h"

#include <cctype>

#include "library/stream_queue.h"
#include "sources/archive_item.h"
#include "sources/catalogue_client.h"
#include "sources/podcast_feed.h"
#include "sources/reply_fields.h"

namespace nuvra::sources {

namespace {

const std::string kAppName = "nuvra";

// An empty id fails, though a plain loop would accept it. Characters are taken as unsigned because
// the <cctype> tests are undefined for negative values.
template <class Pred>
bool all_of_nonempty(std::string_view id, Pred pred) {
  if (id.empty()) return false;
  for (unsigned char c : id)
    if (!pred(c)) return false;
  return true;
}

}  // namespace

Items audius_track_items(const Json& reply, const std::string& host) {
  Items out;
  for (const Json& track : list_field(reply, "data")) {
    // A track is skipped just for an explicit false; a missing flag or one of another type keeps
    // it.
    if (const Json* s = member(track, "is_streamable"); s && s->is_boolean() && !s->get<bool>()) continue;
    std::string id = text_field(track, "id");
    if (id.empty()) continue;
    std::string subtitle;
    if (const Json* user = member(track, "user")) subtitle = text_field(*user, "name");
    // Built before `id` is moved into the item below. The stream comes from the host that gave the
    // reply.
    std::string url = host + "/v1/tracks/" + id + "/stream?app_name=" + kAppName;
    out.push_back(SourceItem{std::move(id), text_field(track, "title"), std::move(subtitle), std::move(url),
                             duration_field(track, "duration"), false});
  }
  return out;
}

// The id becomes part of the path, so letters and digits alone are let through; a "/" or "?" would
// change the address asked.
Result<Items> load_audius(std::string_view id, const CatalogueSettings& settings) {
  if (!all_of_nonempty(id, [](unsigned char c) { return std::isalnum(c) != 0; })) return fail("zły identyfikator");
  auto reply = fetch_json_from_hosts(settings.hosts.audius, "/v1/playlists/" + std::string(id) + "/tracks",
                                     {{"app_name", kAppName}}, settings.agent);
  if (!reply) return reply.take_error();
  return audius_track_items(reply->reply, reply->host);
}

// Tracks without an audio address cannot be played and are left out; other missing fields do not
// exclude a track.
Items jamendo_track_items(const Json& reply) {
  Items out;
  for (const Json& track : list_field(reply, "results")) {
    std::string url = text_field(track, "audio");
    if (url.empty()) continue;
    out.push_back(SourceItem{text_field(track, "id"), text_field(track, "name"), text_field(track, "artist_name"),
                             std::move(url), duration_field(track, "duration"), false});
  }
  return out;
}

Result<Items> load_jamendo(std::string_view id, std::string_view key, const CatalogueSettings& settings) {
  const std::string client = std::string(trim_unicode_view(key));
  if (client.empty()) return fail("no-key");
  if (!all_of_nonempty(id, [](unsigned char c) { return std::isdigit(c) != 0; })) return fail("zły identyfikator");
  // One request asks for at most 200 tracks, in album order; no further page is fetched.
  const QueryPairs q{{"client_id", client}, {"format", "json"}, {"limit", "200"}, {"album_id", std::string(id)},
                     {"audioformat", "mp32"}, {"order", "track_position"}};
  auto address = build_url(settings.hosts.jamendo + "/v3.0/tracks/", q);
  if (!address) return address.take_error();
  auto reply = fetch_json(*address, settings.agent);
  if (!reply) return reply.take_error();
  // Jamendo can report a failure inside a successful reply, which without this test would look
  // like an album with no tracks.
  if (auto error = jamendo_error(*reply)) return fail(*error);
  return jamendo_track_items(*reply);
}

Result<Items> load_source(std::string_view source, std::string_view id, std::string_view key,
                          const CatalogueSettings& settings) {
  if (source == "audius") return load_audius(id, settings);
  if (source == "jamendo") return load_jamendo(id, key, settings);
  if (source == "archive") return load_archive_item(id, settings);
  if (source == "podcasts") return load_podcast_feed(id, settings);
  return fail("nieznany serwis: " + std::string(source));
}

Result<std::size_t> source_load(App& app, std::string_view source, std::string_view id, std::string_view key,
                                std::optional<std::string> name, const CatalogueSettings& settings) {
  auto items = load_source(source, id, key, settings);
  if (!items) return items.take_error();
  // Tested before the queue is touched, so an empty container does not wipe what is there.
  if (items->empty()) return fail("ta pozycja nie ma utworów do zagrania");
  return replace_playlist_with_streams(app, to_remote_tracks(*items), std::move(name));
}

}  // namespace nuvra::sources
