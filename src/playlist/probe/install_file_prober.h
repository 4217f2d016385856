#pragma once
#include "app/core/app.h"

namespace nuvra {

// Provides the FileProber port of the program: the decoder's probe for the length and the caption
// from the file's tags. Start-up calls it before the first command can add files.
void install_file_prober(App& app);

}  // namespace nuvra
