/*
 * Searches five audio services and brings their replies into one list form. The entry point trims
 * the query and picks a service by name; that service's search function builds the request,
 * fetches the JSON and hands it to a separate converter that works on the reply alone. Request
 * errors are passed up to the caller, while a reply without the expected list gives an empty
 * result. Converters skip entries that lack a usable id or address. Stations come out as directly
 * playable items, the other results as containers with no stream address of their own.
 */
#include "sources/search.h"

#include <cctype>

#include "sources/catalogue_client.h"
#include "sources/reply_fields.h"

namespace nuvra::sources {

namespace {

const std::string kAppName = "nuvra";
// Sent as text in the query of every service except radio, which asks for a number of its own and
// is cut to size in radio_items.
const std::string kLimit = std::to_string(kSearchResults);

// The non-empty parts joined by " · ".
std::string joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    // Testing `out` rather than the position keeps a separator from leading the text: "" and "MP3"
    // give just "MP3".
    if (!out.empty()) out += " \u00b7 ";
    out += p;
  }
  return out;
}

std::string upper_ascii(std::string text) {
  // The cast matters: std::toupper is undefined for negative values, which bytes of UTF-8 text can
  // be where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An entry to be opened by its id: the stream address is empty, the length 0, and the last flag,
// false for stations and episodes, is true.
SourceItem container(std::string id, std::string title, std::string subtitle) {
  return SourceItem{std::move(id), std::move(title), std::move(subtitle), "", 0, true};
}

// A member that is a string, or the first element of an array when that is a string; the value is
// taken as sent.
std::optional<std::string> first_text(const Json& doc, std::string_view key) {
  // Nothing is returned for a missing member or one of another type, so the caller's fallback
  // applies. An array that is empty or starts with a non-string gives "" instead, and the fallback
  // is not used.
  const Json* v = member(doc, key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_array()) {
    if (!v->empty() && (*v)[0].is_string()) return (*v)[0].get<std::string>();
    return std::string();
  }
  return std::nullopt;
}

}  // namespace

// Covers "http" and "https" with one test of the first four letters; it is case-sensitive and does
// not check the rest of the address.
bool begins_with_http(std::string_view text) { return text.size() >= 4 && text.starts_with("http"); }

QueryPairs radio_query(std::string_view text) {
  // These 60 are candidates: radio_items drops some of them and stops at kSearchResults.
  QueryPairs q{{"limit", "60"}, {"hidebroken", "true"}, {"order", "clickcount"}, {"reverse", "true"}};
  // A prefix selects the field to search, so "tag: jazz" becomes tag=jazz and "cc:PL" becomes
  // countrycode=PL. Other text is matched against the name, and an empty query lists the most
  // clicked https stations.
  if (text.starts_with("tag:")) q.emplace_back("tag", std::string(trim_unicode_view(text.substr(4))));
  else if (text.starts_with("cc:")) q.emplace_back("countrycode", std::string(trim_unicode_view(text.substr(3))));
  else if (!text.empty()) q.emplace_back("name", std::string(text));
  else q.emplace_back("is_https", "true");
  return q;
}

Items radio_items(const Json& reply) {
  Items out;
  if (!reply.is_array()) return out;
  for (const Json& station : reply) {
    // Counts the stations kept, not those read, so skipped ones do not use up the limit.
    if (out.size() >= kSearchResults) break;
    // A missing or non-integer "hls" reads as 0, and the station stays in.
    if (integer_field(station, "hls") != 0) continue;
    const std::string codec = text_field(station, "codec");
    // The upper-case copy is for comparison only; the subtitle shows the codec as the service
    // wrote it.
    const std::string loud = upper_ascii(codec);
    bool known = false;
    // A substring is enough, so "AAC+" passes as AAC.
    for (const char* c : {"MP3", "AAC", "OGG", "OPUS", "FLAC"})
      if (loud.find(c) != std::string::npos) known = true;
    if (!known) continue;
    const std::string url = text_field(station, "url_resolved");
    if (!begins_with_http(url)) continue;
    std::string format;
    if (!codec.empty()) {
      const std::int64_t bitrate = integer_field(station, "bitrate");
      // With codec "MP3", a bitrate of 128 gives "MP3 128 kb/s"; a missing or zero one gives
      // "MP3".
      format = bitrate >= 1 ? codec + " " + std::to_string(bitrate) + " kb/s" : codec;
    }
    // "#live" is added as a URL fragment, which HTTP clients do not send to the server. The length
    // is 0 because a station has none.
    out.push_back(SourceItem{text_field(station, "stationuuid"), text_field(station, "name"),
                             joined({text_field(station, "country"), format}), url + "#live", 0, false});
  }
  return out;
}

Result<Items> search_radio(std::string_view text, const CatalogueSettings& settings) {
  auto reply = fetch_json_from_hosts(settings.hosts.radio, "/json/stations/search", radio_query(text), settings.agent);
  if (!reply) return reply.take_error();
  return radio_items(reply->reply);
}

Items audius_playlist_items(const Json& reply) {
  Items out;
  for (const Json& playlist : list_field(reply, "data")) {
    std::string id = text_field(playlist, "id");
    // Without an id the playlist could not be opened later, so it is left out.
    if (id.empty()) continue;
    const std::int64_t tracks = integer_field(playlist, "track_count");
    std::string user;
    // The name sits in a nested object; when that is absent `user` stays empty and joined leaves
    // it out, so 12 tracks alone give "12".
    if (const Json* u = member(playlist, "user")) user = text_field(*u, "name");
    out.push_back(container(std::move(id), text_field(playlist, "playlist_name"),
                            joined({tracks >= 1 ? std::to_string(tracks) : std::string(), user})));
  }
  return out;
}

Result<Items> search_audius(std::string_view text, const CatalogueSettings& settings) {
  // An empty query switches to the trending list, which is sent no "query" parameter; both replies
  // go through the same converter.
  const bool trending = text.empty();
  QueryPairs q;
  if (!trending) q.emplace_back("query", std::string(text));
  q.emplace_back("app_name", kAppName);
  q.emplace_back("limit", kLimit);
  auto reply = fetch_json_from_hosts(settings.hosts.audius, trending ? "/v1/playlists/trending" : "/v1/playlists/search",
                                     q, settings.agent);
  if (!reply) return reply.take_error();
  return audius_playlist_items(reply->reply);
}

Items jamendo_album_items(const Json& reply) {
  Items out;
  for (const Json& album : list_field(reply, "results")) {
    std::string id = text_field(album, "id");
    if (id.empty()) continue;
    out.push_back(container(std::move(id), text_field(album, "name"), text_field(album, "artist_name")));
  }
  return out;
}

Result<Items> search_jamendo(std::string_view text, std::string_view key, const CatalogueSettings& settings) {
  const std::string client = std::string(trim_unicode_view(key));
  // Checked before any request is made, so a key of blanks alone also ends here, with a fixed code
  // as the error text.
  if (client.empty()) return fail("no-key");
  QueryPairs q{{"client_id", client}, {"format", "json"}, {"limit", kLimit}};
  if (!text.empty()) q.emplace_back("namesearch", std::string(text));
  else q.emplace_back("order", "popularity_week");
  auto address = build_url(settings.hosts.jamendo + "/v3.0/albums/", q);
  if (!address) return address.take_error();
  auto reply = fetch_json(*address, settings.agent);
  if (!reply) return reply.take_error();
  // A fetch can succeed and still carry the service's own error. This must come before the
  // conversion, which would show a reply without "results" as an empty list.
  if (auto error = jamendo_error(*reply)) return fail(*error);
  return jamendo_album_items(*reply);
}

std::string archive_expression(std::string_view text) {
  if (text.empty()) return "mediatype:etree";
  // A query that already names a media type or collection is taken as a full expression and sent
  // unchanged.
  if (text.find("mediatype:") != std::string_view::npos || text.find("collection:") != std::string_view::npos)
    return std::string(text);
  // The brackets keep the user's operators together: "jazz OR blues" becomes "(jazz OR blues) AND
  // (...)", so the media filter applies to both words.
  return std::string("(").append(text).append(") AND (mediatype:audio OR mediatype:etree)");
}

Items archive_doc_items(const Json& reply) {
  Items out;
  static const Json::json_pointer docs_at("/response/docs");
  // Checked first because at() throws when the path does not exist.
  if (!reply.contains(docs_at)) return out;
  const Json& docs = reply.at(docs_at);
  if (!docs.is_array()) return out;
  for (const Json& doc : docs) {
    std::string id = text_field(doc, "identifier");
    if (id.empty()) continue;
    // The id stands in for a missing title, so it has to be read here, before it is moved into the
    // item below.
    std::string title = first_text(doc, "title").value_or(id);
    std::string creator = first_text(doc, "creator").value_or("");
    out.push_back(container(std::move(id), std::move(title), std::move(creator)));
  }
  return out;
}

Result<Items> search_archive(std::string_view text, const CatalogueSettings& settings) {
  // "fl[]" is repeated once per wanted field, so the parameters must stay a list of pairs; a map
  // would keep one of them.
  const QueryPairs q{{"q", archive_expression(text)}, {"fl[]", "identifier"}, {"fl[]", "title"},
                     {"fl[]", "creator"}, {"sort[]", "downloads desc"}, {"rows", kLimit},
                     {"output", "json"}};
  auto address = build_url(settings.hosts.archive + "/advancedsearch.php", q);
  if (!address) return address.take_error();
  auto reply = fetch_json(*address, settings.agent);
  if (!reply) return reply.take_error();
  return archive_doc_items(*reply);
}

Items podcast_items(const Json& reply) {
  Items out;
  for (const Json& podcast : list_field(reply, "results")) {
    // The feed address doubles as the item's id, since it is what the episodes are loaded from.
    std::string feed = text_field(podcast, "feedUrl");
    if (!begins_with_http(feed)) continue;
    out.push_back(container(std::move(feed), text_field(podcast, "collectionName"), text_field(podcast, "artistName")));
  }
  return out;
}

Result<Items> search_podcasts(std::string_view text, const CatalogueSettings& settings) {
  // There is no default listing here: an empty query succeeds with no results and sends no
  // request.
  if (text.empty()) return Items{};
  const QueryPairs q{{"media", "podcast"}, {"entity", "podcast"}, {"term", std::string(text)}, {"limit", kLimit}};
  auto address = build_url(settings.hosts.itunes + "/search", q);
  if (!address) return address.take_error();
  auto reply = fetch_json(*address, settings.agent);
  if (!reply) return reply.take_error();
  return podcast_items(*reply);
}

Result<Items> source_search(std::string_view source, std::string_view query, std::string_view key,
                            const CatalogueSettings& settings) {
  // Trimmed once for all services, so a query of blanks counts as empty and leading blanks do not
  // hide a "tag:" prefix. The view points into `query`.
  const std::string_view text = trim_unicode_view(query);
  // Service names must match exactly, letter case included; `key` is used by jamendo alone.
  if (source == "radio") return search_radio(text, settings);
  if (source == "audius") return search_audius(text, settings);
  if (source == "jamendo") return search_jamendo(text, key, settings);
  if (source == "archive") return search_archive(text, settings);
  if (source == "podcasts") return search_podcasts(text, settings);
  return fail("nieznany serwis: " + std::string(source));
}

}  // namespace nuvra::sources
