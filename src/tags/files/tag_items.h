#pragma once
// One view over every tag type the tag library reads: the generic items that the six fields and
// the lyrics come from, each mapped onto the field names of its own tag format. An item kind that a
// tag type has no field for is neither read nor stored.
#include <memory>
#include <optional>
#include <string>

namespace TagLib {
class Tag;
namespace ID3v1 { class Tag; }
namespace ID3v2 { class Tag; }
namespace Ogg { class XiphComment; }
namespace MP4 { class Tag; }
namespace APE { class Tag; }
namespace RIFF::Info { class Tag; }
}  // namespace TagLib

namespace nuvra {

enum class TagItem { Artist, Title, Album, Year, RecordingDate, Genre, TrackNumber, Lyrics };

class TagItems {
 public:
  virtual ~TagItems() = default;
  // Whether this tag type has a field for the item.
  virtual bool holds(TagItem item) const = 0;
  // The first item's text (possibly empty); nothing when the tag has no such item.
  virtual std::optional<std::string> first(TagItem item) const = 0;
  // Replaces every item of the kind with one holding the text.
  virtual void set(TagItem item, const std::string& text) = 0;
  virtual void remove(TagItem item) = 0;
};

std::unique_ptr<TagItems> id3v2_items(TagLib::ID3v2::Tag* tag);
std::unique_ptr<TagItems> id3v1_items(TagLib::ID3v1::Tag* tag);
std::unique_ptr<TagItems> xiph_items(TagLib::Ogg::XiphComment* tag);
std::unique_ptr<TagItems> mp4_items(TagLib::MP4::Tag* tag);
std::unique_ptr<TagItems> ape_items(TagLib::APE::Tag* tag);
std::unique_ptr<TagItems> riff_info_items(TagLib::RIFF::Info::Tag* tag);

// The text with surrounding white space removed replaces the items; an empty result removes them.
// Items the tag type cannot hold are left untouched.
void set_tag_text(TagItems& tag, TagItem item, const std::string& text);

}  // namespace nuvra
