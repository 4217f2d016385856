#pragma once
// Text rules of tag values and queue captions: the year and track-number readings,
// and the caption built from the tags or the file name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/plus_decimal.h"
#include "common/utf8.h"  // lossy_utf8, valid_utf8, trim_unicode
#include "tags/files/tags.h"

namespace nuvra {


// The ASCII digits among the first `n` characters (code points, not bytes), in order.
std::string digits_only(std::string_view text, std::size_t n);

// The year number when the text, after leading white space, begins with four ASCII digits; written
// without leading zeros ("0999" gives "999").
std::optional<std::string> year_from_text(std::string_view text);


// An unsigned 32-bit decimal number with at most one leading "+", written without leading zeros.
std::optional<std::string> track_from_text(std::string_view text);

// "artist — title", the title alone, or the file's stem (the whole path when it has none).
std::string tag_caption(const Tags& tags, const std::string& path);

}  // namespace nuvra
