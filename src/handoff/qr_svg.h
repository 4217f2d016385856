#pragma once
// The QR code of the handoff link as SVG markup: error correction M, the smallest version that
// holds the text, a quiet zone of 4 modules, at least 240 pixels square.
#include <string>

#include "common/result.h"

namespace nuvra {

// The encoder's error text when it refuses the text.
Result<std::string> render_qr_svg(const std::string& text);

}  // namespace nuvra
