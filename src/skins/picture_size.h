#pragma once
// How many pixels a skin picture becomes once the web view decodes it, read from the picture's
// own header without decoding it. A picture's file size says nothing about that: a few hundred
// kilobytes of PNG can hold a picture of 64 million pixels, a quarter of a gigabyte decoded.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nuvra::skins {

// The most pixels a skin picture may have: a 4096 × 4096 picture (64 MiB decoded), more than a
// backdrop for any window on a 4K screen needs.
inline constexpr std::uint64_t kPicturePixelLimit = std::uint64_t{4096} * 4096;

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t pixels() const { return std::uint64_t{width} * height; }
  bool operator==(const PictureSize&) const = default;
};

// The size of a PNG, JPEG, WebP or GIF picture, told apart by its content (the web view does the
// same, whatever the file's extension says). For a GIF, the area that covers its logical screen
// and every frame; for a JPEG, its first frame header. None for anything else, a header cut
// short, or a width or height of zero: a picture whose size cannot be read cannot be bounded.
std::optional<PictureSize> picture_size(std::string_view bytes);

}  // namespace nuvra::skins
