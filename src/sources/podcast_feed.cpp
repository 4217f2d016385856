#include "sources/podcast_feed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <glib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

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

bool is_xml_char(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The text with the five predefined entities and character references resolved; nothing when any
// "&" does not begin one of them (an entity of a document type, a bare ampersand).
std::optional<std::string> unescape_xml(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t amp = raw.find('&', i);
    out.append(raw.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
    if (amp == std::string_view::npos) break;
    const std::size_t semi = raw.find(';', amp);
    if (semi == std::string_view::npos) return std::nullopt;
    const std::string_view name = raw.substr(amp + 1, semi - amp - 1);
    i = semi + 1;
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    bool known = false;
    for (const auto& [entity, c] : kPredefined)
      if (name == entity) out += c, known = true;
    if (known) continue;
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t code = 0;
    for (char d : digits) {
      int v = -1;
      if (d >= '0' && d <= '9') v = d - '0';
      else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
      else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
      if (v < 0) return std::nullopt;
      code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      if (code > 0x10FFFF) return std::nullopt;
    }
    if (!is_xml_char(code)) return std::nullopt;
    char utf8[6];
    out.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(code), utf8)));
  }
  return out;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The raw attributes of a start tag ("<name a="1" b='2'", up to its ">" or "/>"), in order, as
// (name, value as written). A name given again is left out: it changes nothing.
std::vector<std::pair<std::string_view, std::string_view>> raw_attributes(std::string_view tag) {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  std::size_t i = 1;
  while (i < tag.size() && !is_xml_space(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
  for (;;) {
    while (i < tag.size() && is_xml_space(tag[i])) ++i;
    if (i >= tag.size() || tag[i] == '/' || tag[i] == '>') break;
    const std::size_t name_start = i;
    while (i < tag.size() && !is_xml_space(tag[i]) && tag[i] != '=') ++i;
    const std::string_view name = tag.substr(name_start, i - name_start);
    while (i < tag.size() && is_xml_space(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') break;
    ++i;
    while (i < tag.size() && is_xml_space(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) break;
    const std::size_t close = tag.find(tag[i], i + 1);
    if (close == std::string_view::npos) break;
    const std::string_view value = tag.substr(i + 1, close - i - 1);
    i = close + 1;
    bool repeated = false;
    for (const auto& [seen, v] : out) repeated = repeated || seen == name;
    if (!repeated) out.emplace_back(name, value);
  }
  return out;
}

enum class Field { None, Title, Duration };

struct FeedState {
  std::string channel_title;
  std::string title, enclosure, duration;
  bool in_episode = false;
  Field field = Field::None;
  Items episodes;

  // `tag` is the start tag as written, for the enclosure's address.
  void start(std::string_view name, std::string_view tag) {
    if (name == "item") {
      title.clear();
      enclosure.clear();
      duration.clear();
      in_episode = true;
    } else if (name == "title") {
      if (in_episode || channel_title.empty()) field = Field::Title;
    } else if (name == "enclosure" && in_episode) {
      for (const auto& [attr, value] : raw_attributes(tag))
        if (attr == "url")
          if (auto url = unescape_xml(value)) enclosure = std::move(*url);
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

// One pass of libxml2's SAX parser over the feed. Its callbacks and its error reports arrive in
// document order, so an episode completed before a fault is always in the list when the fault is
// reported; the parse stops at the first fault of structure. The parser runs in recovery mode so
// that it goes on past the faults that only spoil one text or one attribute: a reference that is
// not one of the five predefined entities or a character reference (a document type's entity, an
// HTML name such as &nbsp;, a bare "&"), or a repeated attribute. Such a text is dropped whole; an
// enclosure's attributes are read from the tag as written. No handler for declarations, entities
// or external resources is given, so nothing is ever expanded or loaded.
class FeedParser {
 public:
  explicit FeedParser(std::string_view text) : text_(text) {}

  Result<Items> run() {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &FeedParser::on_start;
    sax.endElementNs = &FeedParser::on_end;
    sax.characters = &FeedParser::on_text;
    sax.ignorableWhitespace = &FeedParser::on_text;
    sax.cdataBlock = &FeedParser::on_cdata;
    sax.comment = &FeedParser::on_comment;
    sax.processingInstruction = &FeedParser::on_instruction;
    sax.reference = &FeedParser::on_reference;
    sax.endDocument = &FeedParser::on_end_document;
    sax.serror = &FeedParser::on_error;
    ctxt_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    if (!ctxt_) return fail("nieczytelny kanał: brak pamięci");
    xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_RECOVER | XML_PARSE_NOWARNING |
                                 XML_PARSE_NOERROR);
    // Fed in pieces: once the list is full, the rest of a long feed is never handed over.
    constexpr std::size_t kPiece = 1u << 20;
    for (std::size_t at = 0; at < text_.size() && !stopped_;) {
      const std::size_t n = std::min(kPiece, text_.size() - at);
      at += n;
      xmlParseChunk(ctxt_, text_.data() + at - n, static_cast<int>(n), at == text_.size() ? 1 : 0);
    }
    // A document type's declarations land in a document of the parser's own, which is ours to free.
    if (ctxt_->myDoc) xmlFreeDoc(ctxt_->myDoc);
    ctxt_->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt_);
    ctxt_ = nullptr;
    // The parser may also give up by itself after a fault it could not recover from.
    if (!full_ && !finished_ && cause_.empty()) cause_ = last_fault_.empty() ? "błąd składni" : last_fault_;
    if (!cause_.empty() && feed_.episodes.empty()) return fail("nieczytelny kanał: " + cause_);
    return std::move(feed_.episodes);
  }

 private:
  // The parser's own state for the callback: after any fault it marks the document as not well
  // formed and from then on passes over every predefined entity in silence ("&amp;" would vanish
  // from every later title). The faults it goes on past spoil only the value that holds them, so
  // each callback, which always lies after that value, takes the document as well formed again.
  static FeedParser& self(void* user) {
    FeedParser& p = *static_cast<FeedParser*>(user);
    if (p.ctxt_ && !p.stopped_) p.ctxt_->wellFormed = 1;
    return p;
  }

  // Where the parser stands in the text, or npos when it cannot say.
  std::size_t position() const {
    const long at = xmlByteConsumed(ctxt_);
    return at < 0 || static_cast<std::size_t>(at) > text_.size() ? std::string_view::npos : static_cast<std::size_t>(at);
  }

  void stop() {
    stopped_ = true;
    xmlStopParser(ctxt_);
  }

  // Ends the text read since the last markup. A fault at or after `tag_start` lies inside the
  // start tag that ends the text, not in the text.
  void end_text(std::size_t tag_start = std::string_view::npos) {
    const bool spoilt = text_fault_ != std::string_view::npos &&
                        (tag_start == std::string_view::npos || text_fault_ < tag_start);
    if (!spoilt) {
      const std::string_view t = trim_xml(pending_);
      if (!t.empty()) feed_.text(t);
    }
    pending_.clear();
    text_fault_ = std::string_view::npos;
  }

  void text_fault() {
    if (text_fault_ != std::string_view::npos) return;
    const std::size_t at = position();
    text_fault_ = at == std::string_view::npos ? 0 : at;
  }

  static std::string qualified(const xmlChar* localname, const xmlChar* prefix) {
    std::string name;
    if (prefix) name = std::string(reinterpret_cast<const char*>(prefix)) + ":";
    if (localname) name += reinterpret_cast<const char*>(localname);
    return name;
  }

  static void on_start(void* user, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                       const xmlChar**, int, int, const xmlChar**) {
    FeedParser& p = self(user);
    if (p.stopped_) return;
    // The parser stands at the tag's ">" or "/>"; no "<" can lie inside an accepted tag.
    const std::size_t at = p.position();
    const std::size_t open = at == std::string_view::npos ? std::string_view::npos : p.text_.rfind('<', at);
    p.end_text(open);
    const std::string_view tag = open == std::string_view::npos ? std::string_view() : p.text_.substr(open, at - open);
    p.feed_.start(qualified(localname, prefix), tag);
  }

  static void on_end(void* user, const xmlChar* localname, const xmlChar* prefix, const xmlChar*) {
    FeedParser& p = self(user);
    if (p.stopped_) return;
    p.end_text();
    if (p.feed_.end(qualified(localname, prefix))) {
      p.full_ = true;
      p.stop();
    }
  }

  static void on_text(void* user, const xmlChar* chars, int n) {
    FeedParser& p = self(user);
    // The field changes only at markup, where the text ends: a text outside a field is never kept.
    if (p.stopped_ || n <= 0 || p.feed_.field == Field::None) return;
    p.pending_.append(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(n));
  }

  static void on_cdata(void* user, const xmlChar* chars, int n) {
    FeedParser& p = self(user);
    if (p.stopped_) return;
    p.end_text();
    if (n > 0) p.feed_.text(std::string_view(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(n)));
  }

  static void on_comment(void* user, const xmlChar*) {
    if (!self(user).stopped_) self(user).end_text();
  }

  static void on_instruction(void* user, const xmlChar*, const xmlChar*) {
    if (!self(user).stopped_) self(user).end_text();
  }

  // A reference to an entity the parser kept unresolved.
  static void on_reference(void* user, const xmlChar*) {
    if (!self(user).stopped_) self(user).text_fault();
  }

  static void on_end_document(void* user) {
    FeedParser& p = self(user);
    if (p.stopped_) return;
    p.end_text();
    p.finished_ = true;
  }

  // True for the faults that spoil one text or one attribute but leave the structure readable.
  bool spoils_only_a_value(const xmlError& e) const {
    if (e.domain == XML_FROM_NAMESPACE) return true;  // names are compared whole, prefix included
    switch (e.code) {
      case XML_ERR_INVALID_HEX_CHARREF:
      case XML_ERR_INVALID_DEC_CHARREF:
      case XML_ERR_INVALID_CHARREF:
      case XML_ERR_INVALID_CHAR:
      case XML_ERR_ENTITYREF_SEMICOL_MISSING:
      case XML_ERR_UNDECLARED_ENTITY:
      case XML_WAR_UNDECLARED_ENTITY:
      case XML_ERR_UNPARSED_ENTITY:
      case XML_ERR_ENTITY_IS_EXTERNAL:
      case XML_ERR_ENTITY_IS_PARAMETER:
      case XML_ERR_ATTRIBUTE_REDEFINED:
        return true;
      case XML_ERR_NAME_REQUIRED: {
        // An "&" with no name after it; the same code for a "<" with none is a fault of structure.
        const std::size_t at = position();
        return at != std::string_view::npos && at > 0 && text_[at - 1] == '&';
      }
      default:
        return false;
    }
  }

  static void on_error(void* user, xmlErrorPtr error) {
    FeedParser& p = self(user);
    if (p.stopped_ || !error || error->level < XML_ERR_ERROR) return;
    std::string message = error->message ? error->message : "błąd składni";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    message += " (wiersz " + std::to_string(error->line) + ")";
    if (p.spoils_only_a_value(*error)) {
      if (error->domain != XML_FROM_NAMESPACE) p.text_fault();
      p.last_fault_ = std::move(message);
      return;
    }
    p.cause_ = std::move(message);
    p.stop();
  }

  std::string_view text_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  FeedState feed_;
  std::string pending_;                              // the text since the last markup
  std::size_t text_fault_ = std::string_view::npos;  // where the first fault since then lies
  std::string cause_;                                // the fault of structure that ended the parse
  std::string last_fault_;
  bool stopped_ = false;
  bool full_ = false;
  bool finished_ = false;
};

}  // namespace

Result<Items> parse_podcast_feed(std::string_view raw) {
  static std::once_flag parser_ready;
  std::call_once(parser_ready, [] { xmlInitParser(); });
  // A text without any markup holds no episode; the parser would call it an error.
  if (raw.find('<') == std::string::npos) return Items{};
  // Every invalid sequence becomes U+FFFD before parsing, whatever the feed declares; the parser
  // would otherwise take the rest of the text for Latin-1.
  const std::optional<std::string> repaired = repaired_utf8(raw);
  return FeedParser(repaired ? std::string_view(*repaired) : raw).run();
}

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
