/*
 * Encodes a text as a QR code and draws it as an SVG with one black square per dark module on a
 * white background.
 */
#include "handoff/qr_svg.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace nuvra {

Result<std::string> render_qr_svg(const std::string& text) {
  // Cleared so that a failure does not report an error left by an earlier call.
  errno = 0;
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
  if (!code) return fail(errno ? std::strerror(errno) : "nie mogę zakodować odnośnika w kodzie QR");
  const int n = code->width;
  const int side = n + 8;
  // Rounds up so the image is at least 240 wide, counting four blank modules per side: n = 33
  // gives side 41, k = 6 and a width of 246.
  int k = (240 + side - 1) / side;
  if (k < 1) k = 1;
  const std::string size = std::to_string(side * k);
  const std::string ks = std::to_string(k);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size +
         "\" viewBox=\"0 0 " + size + " " + size + "\" shape-rendering=\"crispEdges\">";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + size + "\" height=\"" + size + "\" fill=\"#ffffff\"/>";
  svg += "<path fill=\"#000000\" d=\"";
  // The low bit marks a dark module. At k = 6 the top-left one becomes M24 24h6v6h-6z.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (code->data[r * n + c] & 1)
        svg.append("M").append(std::to_string((c + 4) * k)).append(" ").append(std::to_string((r + 4) * k))
            .append("h").append(ks).append("v").append(ks).append("h-").append(ks).append("z");
  svg += "\"/></svg>";
  return svg;
}

}  // namespace nuvra
