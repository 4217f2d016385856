/*
 * Turns an archive item's metadata into a sorted list of playable files in a single format.
 * load_archive_item checks the identifier, fetches the JSON and hands it to archive_file_items,
 * which ranks each file's format, keeps the files of the best rank, builds an entry for each and
 * sorts them by track number and then by id. The sort key travels beside the item in ArchiveEntry
 * and is dropped once the order is settled. The same host setting serves the metadata request and
 * the download addresses.
 */
#include "sources/archive_item.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include <glib.h>

#include "sources/catalogue_client.h"
#include "sources/reply_fields.h"

namespace nuvra::sources {

namespace {

std::string lower_ascii(std::string text) {
  // std::tolower is defined only for unsigned char values and EOF, so a byte above 127 in a signed
  // char must be cast first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Unicode lower case of UTF-8 text (invalid text is compared as it is).
std::string lower_unicode(const std::string& text) {
  // g_utf8_strdown needs valid UTF-8. Given a length, this check also fails on a NUL byte inside
  // the text, so the copy made below from a NUL-ended string loses nothing.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* folded = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out(folded);
  g_free(folded);
  return out;
}

// The total order of doubles: the bit pattern made monotonic (negative NaN first, positive NaN
// last, -0 before +0).
std::int64_t total_order_key(double d) {
  std::int64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  // Negative doubles compare backwards as integers, so their 63 lower bits are flipped: -2.0 then
  // comes before -1.0. For -0 the result is -1, just below the 0 of +0.
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

}  // namespace

// A lower rank is preferred. The tests are substring searches, so "VBR MP3" gives 0 and "24bit
// Flac" gives 2. "Ogg Video" gets no rank, because "ogg vorbis" must appear whole.
std::optional<int> archive_format_rank(const Json& file) {
  const std::string format = lower_ascii(text_field(file, "format"));
  if (format.find("mp3") != std::string::npos) return 0;
  if (format.find("ogg vorbis") != std::string::npos) return 1;
  if (format.find("flac") != std::string::npos) return 2;
  return std::nullopt;
}

std::optional<ArchiveEntry> archive_file_item(std::string_view identifier, const Json& file, const std::string& host) {
  const std::string name = text_field(file, "name");
  auto address = parse_web_address(host + "/download/");
  if (!address || !append_path_segment(*address, identifier)) return std::nullopt;
  size_t start = 0;
  while (true) {
    const size_t slash = name.find('/', start);
    // Each part of the name goes in as a path segment of its own, so "disc1/song.mp3" adds two
    // segments and its slash stays a folder boundary.
    append_path_segment(*address, std::string_view(name).substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string title = text_field(file, "title");
  if (title.empty()) {
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = last.rfind('.');
    // "disc1/01 Song.mp3" becomes "01 Song". When the last part has no dot, the whole name is
    // used, folders included.
    title = dot == std::string::npos ? name : last.substr(0, dot);
  }
  const std::string track = text_field(file, "track");
  // Track "3/12" is cut to "3" and gives key 3. Text that is not a number gets the largest finite
  // double, which places the file after the numbered ones.
  const double key = parse_decimal(std::string_view(track).substr(0, track.find('/')))
                         .value_or(std::numeric_limits<double>::max());
  return ArchiveEntry{key, SourceItem{name, std::move(title), text_field(file, "creator"), address->text(),
                                      duration_field(file, "length"), false}};
}

bool archive_file_order(const ArchiveEntry& a, const ArchiveEntry& b) {
  // Comparing integer keys keeps this a valid ordering even for NaN; with a plain < on doubles,
  // NaN would break what the sort requires.
  const auto ka = total_order_key(a.key), kb = total_order_key(b.key);
  if (ka != kb) return ka < kb;
  return lower_unicode(a.item.id) < lower_unicode(b.item.id);
}

// Works in two passes, because the best rank is known only after every file has been seen. Ranks
// 2, 0, none, 0 give best 0, and the second and fourth files are kept. Using one format keeps a
// track offered as both MP3 and FLAC from being listed twice.
Items archive_file_items(std::string_view identifier, const Json& metadata, const std::string& host) {
  const Json& files = list_field(metadata, "files");
  std::vector<std::optional<int>> ranks;
  ranks.reserve(files.size());
  std::optional<int> best;
  for (const Json& file : files) {
    ranks.push_back(archive_format_rank(file));
    if (ranks.back() && (!best || *ranks.back() < *best)) best = ranks.back();
  }
  if (!best) return {};
  std::vector<ArchiveEntry> entries;
  for (size_t i = 0; i < files.size(); ++i) {
    if (ranks[i] != best) continue;
    if (auto entry = archive_file_item(identifier, files[i], host)) entries.push_back(std::move(*entry));
  }
  // Sorting comes before the cut to kArchiveFiles, so the files dropped are the last in track
  // order, not the last in the reply. Entries that compare equal keep the reply's order.
  std::stable_sort(entries.begin(), entries.end(), archive_file_order);
  Items out;
  for (size_t i = 0; i < entries.size() && i < kArchiveFiles; ++i) out.push_back(std::move(entries[i].item));
  return out;
}

Result<Items> load_archive_item(std::string_view identifier, const CatalogueSettings& settings) {
  // The identifier has to be exactly one path segment: an empty one would name no item, and a
  // slash would suggest a deeper path. Both are refused before any request is made.
  if (identifier.empty() || identifier.find('/') != std::string_view::npos) return fail("zły identyfikator");
  auto address = parse_web_address(settings.hosts.archive + "/metadata/");
  if (!address) return address.take_error();
  if (!append_path_segment(*address, identifier)) return fail("zły adres");
  auto reply = fetch_json(address->text(), settings.agent);
  if (!reply) return reply.take_error();
  return archive_file_items(identifier, *reply, settings.hosts.archive);
}

}  // namespace nuvra::sources
