#include "skins/picture_size.h"

#include <algorithm>

namespace nuvra::skins {
namespace {

// Bytes of the picture read at an offset; every read is checked against the end.
class Bytes {
 public:
  explicit Bytes(std::string_view b) : b_(b) {}
  bool has(std::size_t at, std::size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  std::uint32_t u8(std::size_t at) const { return static_cast<unsigned char>(b_[at]); }
  std::uint32_t le16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
  std::uint32_t le24(std::size_t at) const { return le16(at) | u8(at + 2) << 16; }
  std::uint32_t be16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
  std::uint32_t be32(std::size_t at) const { return be16(at) << 16 | be16(at + 2); }
  bool starts(std::size_t at, std::string_view text) const { return has(at, text.size()) && b_.substr(at, text.size()) == text; }
  std::size_t size() const { return b_.size(); }

 private:
  std::string_view b_;
};

std::optional<PictureSize> sized(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  return PictureSize{width, height};
}

std::optional<PictureSize> png_size(const Bytes& b) {
  // The first chunk is the image header: its length, "IHDR", the width and the height.
  if (!b.starts(12, "IHDR") || !b.has(16, 8)) return std::nullopt;
  return sized(b.be32(16), b.be32(20));
}

bool is_jpeg_frame_header(std::uint32_t marker) {
  // SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureSize> jpeg_size(const Bytes& b) {
  std::size_t at = 2;  // after the start of image
  for (;;) {
    if (!b.has(at, 2) || b.u8(at) != 0xFF) return std::nullopt;
    while (b.has(at + 1, 1) && b.u8(at + 1) == 0xFF) ++at;  // fill bytes before a marker
    if (!b.has(at, 2)) return std::nullopt;
    const std::uint32_t marker = b.u8(at + 1);
    at += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a segment
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;           // image data before any frame
    if (!b.has(at, 2)) return std::nullopt;
    const std::uint32_t length = b.be16(at);
    if (length < 2) return std::nullopt;
    if (is_jpeg_frame_header(marker)) {
      // Precision, then the height and the width. A height of zero would come later in a DNL
      // segment, which the decoders do not take.
      if (length < 7 || !b.has(at + 2, 5)) return std::nullopt;
      return sized(b.be16(at + 5), b.be16(at + 3));
    }
    at += length;
  }
}

std::optional<PictureSize> webp_size(const Bytes& b) {
  constexpr std::size_t data = 20;  // after "RIFF", the size, "WEBP", the first chunk's name and size
  if (b.starts(12, "VP8 ")) {
    // Lossy: a 3-byte frame tag, the start code, then 14 bits of width and of height.
    if (!b.has(data, 10) || b.u8(data + 3) != 0x9D || b.u8(data + 4) != 0x01 || b.u8(data + 5) != 0x2A)
      return std::nullopt;
    return sized(b.le16(data + 6) & 0x3FFF, b.le16(data + 8) & 0x3FFF);
  }
  if (b.starts(12, "VP8L")) {
    // Lossless: a signature byte, then the width and the height less one, 14 bits each.
    if (!b.has(data, 5) || b.u8(data) != 0x2F) return std::nullopt;
    const std::uint32_t bits = b.le16(data + 1) | b.le16(data + 3) << 16;
    return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  if (b.starts(12, "VP8X")) {
    // Extended (animation, alpha, metadata): the canvas every frame lies within, 24 bits each.
    if (!b.has(data, 10)) return std::nullopt;
    return sized(b.le24(data + 4) + 1, b.le24(data + 7) + 1);
  }
  return std::nullopt;
}

// The logical screen, grown to every frame's extent: decoders take a first frame larger than the
// screen as the picture's size.
std::optional<PictureSize> gif_size(const Bytes& b) {
  if (!b.has(6, 7)) return std::nullopt;
  std::uint32_t width = b.le16(6), height = b.le16(8);
  std::size_t at = 13;
  if (b.u8(10) & 0x80) at += 3u << ((b.u8(10) & 0x07) + 1);  // the global colour table
  auto skip_sub_blocks = [&]() -> bool {
    for (;;) {
      if (!b.has(at, 1)) return false;
      const std::size_t n = b.u8(at++);
      if (n == 0) return true;
      at += n;
    }
  };
  bool frames = false;
  for (;;) {
    if (!b.has(at, 1)) break;  // cut short: what came so far is what can be shown
    const std::uint32_t kind = b.u8(at++);
    if (kind == 0x21) {  // an extension: its label, then sub-blocks
      ++at;
      if (!skip_sub_blocks()) break;
    } else if (kind == 0x2C) {  // an image: its place and size, a local colour table, its data
      if (!b.has(at, 9)) break;
      width = std::max(width, b.le16(at) + b.le16(at + 4));
      height = std::max(height, b.le16(at + 2) + b.le16(at + 6));
      frames = true;
      const std::uint32_t packed = b.u8(at + 8);
      at += 9;
      if (packed & 0x80) at += 3u << ((packed & 0x07) + 1);
      ++at;  // the code size
      if (!skip_sub_blocks()) break;
    } else {
      break;  // the trailer, or a byte no decoder reads on from
    }
  }
  if (!frames) return std::nullopt;
  return sized(width, height);
}

}  // namespace

std::optional<PictureSize> picture_size(std::string_view bytes) {
  const Bytes b(bytes);
  if (b.starts(0, "\x89PNG\r\n\x1a\n")) return png_size(b);
  if (b.starts(0, "\xFF\xD8\xFF")) return jpeg_size(b);
  if (b.starts(0, "RIFF") && b.starts(8, "WEBP")) return webp_size(b);
  if (b.starts(0, "GIF87a") || b.starts(0, "GIF89a")) return gif_size(b);
  return std::nullopt;
}

}  // namespace nuvra::skins
