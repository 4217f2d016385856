#pragma once
// A packet reader over the decoding framework for the tests: the fixtures are files the test made,
// opened by path.
#include "clip/packet_reader.h"

namespace testing_clip {
nuvra::Result<std::unique_ptr<nuvra::ClipPacketReader>> open_packets(const std::string& path,
                                                                     const std::string& ext);
}
