#pragma once
// Writing a clip: the packets that overlap [first, end) sample frames, copied byte for byte. A FLAC
// clip starts with "fLaC" and the source's STREAMINFO as the only metadata block, its total-samples
// field set to the samples copied and its MD5 signature zeroed; an MP3 clip is the bare frames.
#include <cstdint>
#include <string>

#include "clip/packet_reader.h"
#include "common/result.h"

namespace nuvra {

// `fd` is the new clip file (not closed here). Errors: "nie mogę odczytać pliku: {}",
// "to nie jest plik FLAC", "plik FLAC nie zaczyna się od STREAMINFO", "blok STREAMINFO jest
// niepełny", "w tym zakresie nie ma żadnej ramki do przepisania", "nie mogę zapisać wycinka: {}".
Result<void> copy_frames(ClipPacketReader& reader, const std::string& source, int fd, bool flac,
                         std::uint64_t first_frame, std::uint64_t end_frame);

}  // namespace nuvra
