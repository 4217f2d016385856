#pragma once
// The clip cutter's packet reader over the decoder's opened track: the packets of the chosen audio
// stream with their positions and lengths in source frames.
#include <memory>
#include <string>

#include "clip/packet_reader.h"
#include "common/result.h"

namespace nuvra {

// A ClipPacketOpener. `ext` is not needed: the track takes its format hint from the path itself,
// and the framework compares extensions without regard to case.
Result<std::unique_ptr<ClipPacketReader>> open_track_packets(const std::string& path, const std::string& ext);

}  // namespace nuvra
