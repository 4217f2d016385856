/*
 * Maps each sample format to its short name and to its size in bytes, for code that handles raw
 * buffers.
 */
#include "audio/output/driver.h"

namespace nuvra::audio::output {

const char* format_name(SampleFormat f) {
  switch (f) {
    case SampleFormat::F32: return "F32";
    case SampleFormat::I32: return "I32";
    case SampleFormat::I16: return "I16";
  }
  return "?";
}

std::size_t format_bytes(SampleFormat f) { return f == SampleFormat::I16 ? 2 : 4; }

}  // namespace nuvra::audio::output
