#include "sources/podcast_feed.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

#include <libxml/xmlreader.h>

#include "sources/catalogue_client.h"
#include "sources/reply_fields.h"

namespace nuvra::sources {

namespace {

// The text with every invalid UTF-8 sequence replaced by U+FFFD; nothing when it is valid.
std::optional<std::string> repaired_utf8(std::string_view in) {
  std::string out;
  size_t i = 0, copied = 0;
  const size_t n = in.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, in.data() + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = byte(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) len = 2;
    else if (c >= 0xe0 && c <= 0xef) len = 3, lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
    else if (c >= 0xf0 && c <= 0xf4) len = 4, lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
    size_t good = 1;  // bytes of a maximal valid prefix, for the replacement rule
    bool ok = len != 0;
    if (ok) {
      for (size_t k = 1; k < len; ++k) {
        if (i + k >= n) { ok = false; break; }
        const unsigned char b = byte(i + k);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf)) { ok = false; break; }
        ++good;
      }
    }
    if (ok) {
      i += len;
      continue;
    }
    out.append(in.substr(copied, i - copied));
    out += "\xEF\xBF\xBD";
    i += len == 0 ? 1 : good;
    copied = i;
  }
  if (copied == 0) return std::nullopt;
  out.append(in.substr(copied));
  return out;
}

// The XML white space at both ends removed.
std::string_view trim_xml(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

enum class Field { None, Title, Duration };

struct FeedState {
  std::string channel_title;
  std::string title, enclosure, duration;
  bool in_episode = false;
  Field field = Field::None;
  Items episodes;

  void start(std::string_view name, xmlTextReaderPtr reader) {
    if (name == "item") {
      title.clear();
      enclosure.clear();
      duration.clear();
      in_episode = true;
    } else if (name == "title") {
      if (in_episode || channel_title.empty()) field = Field::Title;
    } else if (name == "enclosure" && in_episode) {
      while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
        const auto* attr = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
        if (attr && std::strcmp(attr, "url") == 0)
          if (const auto* v = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader))) enclosure = v;
      }
      xmlTextReaderMoveToElement(reader);
    } else if (name == "itunes:duration" && in_episode) {
      field = Field::Duration;
    }
  }

  void text(std::string_view t) {
    if (field == Field::Title) (in_episode ? title : channel_title) += t;
    else if (field == Field::Duration) duration += t;
  }

  // True when the list is full.
  bool end(std::string_view name) {
    field = Field::None;
    if (name != "item") return false;
    if (in_episode && begins_with_http(enclosure)) {
      double seconds = parse_clock_duration(duration);
      if (!std::isfinite(seconds)) seconds = 0;
      episodes.push_back(SourceItem{enclosure, title.empty() ? enclosure : title, channel_title, enclosure, seconds, false});
    }
    in_episode = false;
    return episodes.size() >= kFeedEpisodes;
  }
};

struct ParseFault {
  std::string first;          // the first fault the parser reports, in its words
  bool bad_encoding = false;  // a byte sequence that is not UTF-8 (or not an XML character)
};

void keep_first_error(void* user, xmlErrorPtr error) {
  auto& fault = *static_cast<ParseFault*>(user);
  if (!error || error->level < XML_ERR_ERROR) return;
  if (error->code == XML_ERR_INVALID_CHAR || error->code == XML_ERR_INVALID_ENCODING) fault.bad_encoding = true;
  if (!fault.first.empty()) return;
  std::string message = error->message ? error->message : "błąd składni";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  fault.first = message + " (wiersz " + std::to_string(error->line) + ")";
}

struct ParseOutcome {
  Result<Items> items;
  bool bad_encoding;
};

ParseOutcome parse_feed_text(std::string_view text);

}  // namespace

Result<Items> parse_podcast_feed(std::string_view raw) {
  static std::once_flag parser_ready;
  std::call_once(parser_ready, [] { xmlInitParser(); });
  // A text without any markup holds no episode; the parser would call it an error.
  if (raw.find('<') == std::string::npos) return Items{};
  // Most feeds are valid UTF-8: they are parsed as they are, and only a feed on which the parser
  // trips over a byte sequence is repaired (U+FFFD for every invalid sequence) and parsed again.
  // The result is the one of parsing the repaired text in every case.
  ParseOutcome first = parse_feed_text(raw);
  if (!first.bad_encoding) return std::move(first.items);
  const std::optional<std::string> repaired = repaired_utf8(raw);
  if (!repaired) return std::move(first.items);
  return std::move(parse_feed_text(*repaired).items);
}

namespace {

ParseOutcome parse_feed_text(std::string_view text) {
  // No DTD is loaded, no entity substituted, nothing fetched.
  const int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_COMPACT;
  xmlTextReaderPtr reader = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options);
  if (!reader) return {fail("nieczytelny kanał: brak pamięci"), false};
  ParseFault fault;
  xmlTextReaderSetStructuredErrorHandler(reader, &keep_first_error, &fault);
  FeedState feed;
  bool full = false;
  int step = 0;
  while (!full && (step = xmlTextReaderRead(reader)) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    switch (type) {
      case XML_READER_TYPE_ELEMENT: {
        const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
        const std::string_view n = name ? name : "";
        feed.start(n, reader);
        break;
      }
      case XML_READER_TYPE_END_ELEMENT: {
        const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
        full = feed.end(name ? name : "");
        break;
      }
      case XML_READER_TYPE_TEXT:
        if (feed.field != Field::None)
          if (const auto* v = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader))) feed.text(trim_xml(v));
        break;
      case XML_READER_TYPE_CDATA:
        if (feed.field != Field::None)
          if (const auto* v = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader))) feed.text(v);
        break;
      default:  // white space, comments, declarations, processing instructions, entity references
        break;
    }
  }
  xmlFreeTextReader(reader);
  if (step < 0 && feed.episodes.empty())
    return {fail("nieczytelny kanał: " + (fault.first.empty() ? std::string("błąd składni") : fault.first)), fault.bad_encoding};
  return {std::move(feed.episodes), fault.bad_encoding && step < 0};
}

}  // namespace

Result<Items> load_podcast_feed(std::string_view address, const CatalogueSettings& settings) {
  if (!begins_with_http(address)) return fail("zły adres kanału");
  auto url = parse_web_address(address);
  if (!url) return fail("zły adres kanału: " + url.error());
  auto response = catalogue_get(url->text(), settings.agent, kFeedBytes, OverLimit::Cut);
  if (!response) return response.take_error();
  if (response->body_error) return fail("kanał nie został pobrany: " + *response->body_error);
  return parse_podcast_feed(response->body);
}

}  // namespace nuvra::sources
