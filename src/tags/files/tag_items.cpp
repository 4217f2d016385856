/*
 * Gives six TagLib tag types one interface for reading and changing text by item kind. A factory
 * function wraps a borrowed tag in its adapter; five adapters turn the item into the format's own
 * field name through a private lookup, while the ID3v1 one calls the tag's named accessors. Reads
 * take the first stored value as UTF-8, with nothing for a missing item. Edits come through
 * set_tag_text, which trims the text and then picks set or remove; they change only the TagLib
 * object in memory, so the tag still has to be saved.
 */
#include "tags/files/tag_items.h"

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/xiphcomment.h>

#include "tags/files/text.h"

namespace nuvra {
namespace {

std::string utf8(const TagLib::String& s) { return s.to8Bit(true); }
// The encoding is named because TagLib takes a std::string as Latin-1 by default, which would turn
// each non-ASCII letter into several wrong ones.
TagLib::String tstr(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

// The number before a "/total" part, as stored by formats that keep both in one text.
std::string number_part(const std::string& text) {
  // "3/12" gives "3", "7" comes back whole and "/12" gives an empty string.
  auto slash = text.find('/');
  return slash == std::string::npos ? text : text.substr(0, slash);
}

// Year has no frame here: the date lives in TDRC, reached through RecordingDate. The null id for
// Year makes first answer nothing and turns set and remove into no-ops.
class Id3v2Items : public TagItems {
 public:
  explicit Id3v2Items(TagLib::ID3v2::Tag* t) : t_(t) {}
  bool holds(TagItem item) const override { return item != TagItem::Year; }
  std::optional<std::string> first(TagItem item) const override {
    const char* id = frame_id(item);
    if (!id) return std::nullopt;
    const auto& frames = t_->frameListMap()[id];
    if (frames.isEmpty()) return std::nullopt;
    if (item == TagItem::Lyrics) {
      // A frame under this id that is not of the expected class counts as present without text, so
      // the answer is an empty string and not nothing. The text frames below follow the same rule.
      auto* f = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frames.front());
      return f ? utf8(f->text()) : std::string();
    }
    auto* f = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (!f || f->fieldList().isEmpty()) return std::string();
    std::string text = utf8(f->fieldList().front());
    return item == TagItem::TrackNumber ? number_part(text) : text;
  }
  void set(TagItem item, const std::string& text) override {
    const char* id = frame_id(item);
    if (!id) return;
    // addFrame appends, so the old frames have to go first; otherwise first would keep returning
    // the old text.
    t_->removeFrames(id);
    if (item == TagItem::Lyrics) {
      auto* f = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
      f->setText(tstr(text));
      // The tag takes ownership of the frame, so nothing here deletes it.
      t_->addFrame(f);
      return;
    }
    auto* f = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    f->setText(tstr(text));
    t_->addFrame(f);
  }
  void remove(TagItem item) override {
    if (const char* id = frame_id(item)) t_->removeFrames(id);
  }

 private:
  static const char* frame_id(TagItem item) {
    switch (item) {
      case TagItem::Artist: return "TPE1";
      case TagItem::Title: return "TIT2";
      case TagItem::Album: return "TALB";
      case TagItem::RecordingDate: return "TDRC";
      case TagItem::Genre: return "TCON";
      case TagItem::TrackNumber: return "TRCK";
      case TagItem::Lyrics: return "USLT";
      case TagItem::Year: return nullptr;
    }
    return nullptr;
  }
  TagLib::ID3v2::Tag* t_;
};

// Xiph comments have free-form keys, so every item has a field, and Year and RecordingDate are two
// separate ones, YEAR and DATE. TagLib keeps the map's keys in upper case, so the names returned
// by key must be upper case for find to match.
class XiphItems : public TagItems {
 public:
  explicit XiphItems(TagLib::Ogg::XiphComment* t) : t_(t) {}
  bool holds(TagItem) const override { return true; }
  std::optional<std::string> first(TagItem item) const override {
    const auto& map = t_->fieldListMap();
    auto it = map.find(key(item));
    if (it == map.end() || it->second.isEmpty()) return std::nullopt;
    std::string text = utf8(it->second.front());
    return item == TagItem::TrackNumber ? number_part(text) : text;
  }
  // The last argument replaces the values under the key; without it the new text would be appended
  // and first would go on returning the old one.
  void set(TagItem item, const std::string& text) override { t_->addField(key(item), tstr(text), true); }
  void remove(TagItem item) override { t_->removeFields(key(item)); }

 private:
  static const char* key(TagItem item) {
    switch (item) {
      case TagItem::Artist: return "ARTIST";
      case TagItem::Title: return "TITLE";
      case TagItem::Album: return "ALBUM";
      case TagItem::Year: return "YEAR";
      case TagItem::RecordingDate: return "DATE";
      case TagItem::Genre: return "GENRE";
      case TagItem::TrackNumber: return "TRACKNUMBER";
      case TagItem::Lyrics: return "LYRICS";
    }
    return "";
  }
  TagLib::Ogg::XiphComment* t_;
};

class Mp4Items : public TagItems {
 public:
  explicit Mp4Items(TagLib::MP4::Tag* t) : t_(t) {}
  bool holds(TagItem item) const override { return item != TagItem::Year; }
  std::optional<std::string> first(TagItem item) const override {
    const char* k = key(item);
    // The contains check tells a missing atom, which gives nothing, from one that is there without
    // usable text, which gives an empty string.
    if (!k || !t_->contains(k)) return std::nullopt;
    TagLib::MP4::Item it = t_->item(k);
    if (item == TagItem::TrackNumber) {
      // The atom holds a pair, track number and total. (3, 12) gives "3", while (0, 12) has no
      // track number and gives an empty string.
      int n = it.toIntPair().first;
      return n > 0 ? std::to_string(n) : std::string();
    }
    auto list = it.toStringList();
    return list.isEmpty() ? std::string() : utf8(list.front());
  }
  void set(TagItem item, const std::string& text) override {
    const char* k = key(item);
    if (!k) return;
    if (item == TagItem::TrackNumber) {
      // The atom holds numbers only: a text that is not one leaves the atom as it is.
      auto number = track_from_text(number_part(text));
      // track_from_text accepts values up to 4294967295, but std::stoi throws above the range of
      // int. Nine digits, at most 999999999, always fit, so longer numbers are refused here.
      // "+7/12" arrives as "7" and is stored.
      if (!number || number->size() > 9) return;
      t_->setItem(k, TagLib::MP4::Item(std::stoi(*number), 0));
      return;
    }
    t_->setItem(k, TagLib::MP4::Item(TagLib::StringList(tstr(text))));
  }
  void remove(TagItem item) override {
    if (const char* k = key(item)) t_->removeItem(k);
  }

 private:
  static const char* key(TagItem item) {
    switch (item) {
      // The literals are split because a hex escape swallows every hex digit after it: in
      // "\xA9ART" the A would become part of the escape. The same goes for "alb" and "day".
      case TagItem::Artist: return "\xA9" "ART";
      case TagItem::Title: return "\xA9" "nam";
      case TagItem::Album: return "\xA9" "alb";
      case TagItem::RecordingDate: return "\xA9" "day";
      case TagItem::Genre: return "\xA9" "gen";
      case TagItem::TrackNumber: return "trkn";
      case TagItem::Lyrics: return "\xA9" "lyr";
      case TagItem::Year: return nullptr;
    }
    return nullptr;
  }
  TagLib::MP4::Tag* t_;
};

class ApeItems : public TagItems {
 public:
  explicit ApeItems(TagLib::APE::Tag* t) : t_(t) {}
  // The reverse of ID3v2 and MP4: Year has a field and RecordingDate has none. A caller that sets
  // both items to the same year therefore fills whichever one the tag type has.
  bool holds(TagItem item) const override { return item != TagItem::RecordingDate; }
  std::optional<std::string> first(TagItem item) const override {
    const char* k = key(item);
    if (!k) return std::nullopt;
    const auto& map = t_->itemListMap();
    // TagLib indexes APE items by upper-case key, so "Artist" has to be looked up as "ARTIST"; the
    // mixed-case name would never be found.
    auto it = map.find(TagLib::String(k).upper());
    if (it == map.end()) return std::nullopt;
    auto values = it->second.values();
    std::string text = values.isEmpty() ? std::string() : utf8(values.front());
    return item == TagItem::TrackNumber ? number_part(text) : text;
  }
  void set(TagItem item, const std::string& text) override {
    if (const char* k = key(item)) t_->addValue(k, tstr(text), true);
  }
  void remove(TagItem item) override {
    if (const char* k = key(item)) t_->removeItem(k);
  }

 private:
  static const char* key(TagItem item) {
    switch (item) {
      case TagItem::Artist: return "Artist";
      case TagItem::Title: return "Title";
      case TagItem::Album: return "Album";
      case TagItem::Year: return "Year";
      case TagItem::Genre: return "Genre";
      case TagItem::TrackNumber: return "Track";
      case TagItem::Lyrics: return "Lyrics";
      case TagItem::RecordingDate: return nullptr;
    }
    return nullptr;
  }
  TagLib::APE::Tag* t_;
};

class RiffInfoItems : public TagItems {
 public:
  explicit RiffInfoItems(TagLib::RIFF::Info::Tag* t) : t_(t) {}
  // Asking the lookup keeps this answer in step with the table in id: Year and Lyrics fall to its
  // default and are not held.
  bool holds(TagItem item) const override { return id(item) != nullptr; }
  std::optional<std::string> first(TagItem item) const override {
    const char* i = id(item);
    if (!i) return std::nullopt;
    // The map is a local copy, so the iterator stays valid until the text has been converted.
    auto map = t_->fieldListMap();
    auto it = map.find(i);
    if (it == map.end()) return std::nullopt;
    return utf8(it->second);
  }
  void set(TagItem item, const std::string& text) override {
    if (const char* i = id(item)) t_->setFieldText(i, tstr(text));
  }
  void remove(TagItem item) override {
    if (const char* i = id(item)) t_->removeField(i);
  }

 private:
  static const char* id(TagItem item) {
    switch (item) {
      case TagItem::Artist: return "IART";
      case TagItem::Title: return "INAM";
      case TagItem::Album: return "IPRD";
      case TagItem::RecordingDate: return "ICRD";
      case TagItem::Genre: return "IGNR";
      case TagItem::TrackNumber: return "IPRT";
      default: return nullptr;
    }
  }
  TagLib::RIFF::Info::Tag* t_;
};

// ID3v1 has fixed fields with numbers for the year and the track; 0 means absent.
class Id3v1Items : public TagItems {
 public:
  explicit Id3v1Items(TagLib::ID3v1::Tag* t) : t_(t) {}
  bool holds(TagItem item) const override {
    return item != TagItem::RecordingDate && item != TagItem::Lyrics;
  }
  std::optional<std::string> first(TagItem item) const override {
    // A fixed field cannot show whether it is missing or just empty, so both give nothing; unlike
    // the other adapters, this one never returns an empty string.
    auto text = [](const TagLib::String& s) -> std::optional<std::string> {
      if (s.isEmpty()) return std::nullopt;
      return utf8(s);
    };
    auto number = [](unsigned n) -> std::optional<std::string> {
      if (n == 0) return std::nullopt;
      return std::to_string(n);
    };
    switch (item) {
      case TagItem::Artist: return text(t_->artist());
      case TagItem::Title: return text(t_->title());
      case TagItem::Album: return text(t_->album());
      case TagItem::Year: return number(t_->year());
      case TagItem::Genre: return text(t_->genre());
      case TagItem::TrackNumber: return number(t_->track());
      default: return std::nullopt;
    }
  }
  void set(TagItem item, const std::string& text) override {
    switch (item) {
      case TagItem::Artist: t_->setArtist(tstr(text)); break;
      case TagItem::Title: t_->setTitle(tstr(text)); break;
      case TagItem::Album: t_->setAlbum(tstr(text)); break;
      // toInt reads the leading number: "2004-05-01" sets 2004, and text that starts with no
      // number sets 0, which first then reports as absent. The track below is read the same way,
      // so "3/12" sets 3.
      case TagItem::Year: t_->setYear(tstr(text).toInt()); break;
      // ID3v1 stores the genre as an index into a fixed list, so a name outside that list cannot
      // be kept.
      case TagItem::Genre: t_->setGenre(tstr(text)); break;
      case TagItem::TrackNumber: t_->setTrack(tstr(text).toInt()); break;
      default: break;
    }
  }
  // Fixed fields cannot be deleted, so removing writes the value that first treats as absent.
  // Items without a field end in the default branch of set and change nothing.
  void remove(TagItem item) override { set(item, item == TagItem::Year || item == TagItem::TrackNumber ? "0" : ""); }

 private:
  TagLib::ID3v1::Tag* t_;
};

}  // namespace

// The adapters keep the raw pointer and never delete it, so the tag, and whatever owns it, must
// outlive the returned object.
std::unique_ptr<TagItems> id3v2_items(TagLib::ID3v2::Tag* t) { return std::make_unique<Id3v2Items>(t); }
std::unique_ptr<TagItems> id3v1_items(TagLib::ID3v1::Tag* t) { return std::make_unique<Id3v1Items>(t); }
std::unique_ptr<TagItems> xiph_items(TagLib::Ogg::XiphComment* t) { return std::make_unique<XiphItems>(t); }
std::unique_ptr<TagItems> mp4_items(TagLib::MP4::Tag* t) { return std::make_unique<Mp4Items>(t); }
std::unique_ptr<TagItems> ape_items(TagLib::APE::Tag* t) { return std::make_unique<ApeItems>(t); }
std::unique_ptr<TagItems> riff_info_items(TagLib::RIFF::Info::Tag* t) {
  return std::make_unique<RiffInfoItems>(t);
}

void set_tag_text(TagItems& tag, TagItem item, const std::string& text) {
  if (!tag.holds(item)) return;
  // Trimming comes before the choice: " Jazz " is stored as "Jazz", while a text of spaces alone
  // removes the item. An MP4 track thus disappears on blank text but stays as it was on text that
  // is no number.
  const std::string trimmed = trim_unicode(text);
  if (trimmed.empty()) tag.remove(item);
  else tag.set(item, trimmed);
}

}  // namespace nuvra
