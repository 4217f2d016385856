#pragma once
// An audio file opened by the tag library, its format chosen from the file name's extension, over a
// stream the caller owns (the file itself for reading, a copy in memory for writing).
#include <memory>
#include <string>
#include <vector>

#include "tags/files/tag_items.h"

namespace TagLib {
class File;
class IOStream;
}  // namespace TagLib

namespace nuvra {

class TagFile {
 public:
  // Nothing when the extension names no format the tag library writes tags into, or the content
  // does not parse as that format; `why` then says which.
  static std::unique_ptr<TagFile> open(const std::string& name, TagLib::IOStream* stream,
                                       std::string* why);
  virtual ~TagFile();

  // The tags the file has, the primary type first; empty when it has none.
  virtual std::vector<std::unique_ptr<TagItems>> tags() const = 0;
  // The tag of the format's primary type, added empty when the file has none.
  virtual std::unique_ptr<TagItems> primary_tag() = 0;
  // Writes the primary tag into the stream; other tags stay as they are. ID3v2 is written as 2.4.
  virtual bool save() = 0;
};

}  // namespace nuvra
