#include "clip/track_packets.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "audio/decode/file_track.h"
#include "common/path_text.h"
#include "common/regular_file.h"

namespace nuvra {
namespace {

class TrackPackets final : public ClipPacketReader {
 public:
  explicit TrackPackets(std::unique_ptr<audio::OpenedTrack> track) : track_(std::move(track)) {}

  std::optional<std::uint32_t> sample_rate() const override {
    const std::uint32_t rate = track_->info().sample_rate;
    if (rate == 0) return std::nullopt;
    return rate;
  }

  bool next(ClipPacket& packet) override {
    if (track_->read_packet() != audio::OpenedTrack::Read::Packet) return false;
    packet.ts = track_->packet_position();
    packet.duration = track_->packet_duration();
    packet.data = track_->packet_data();
    return true;
  }

 private:
  std::unique_ptr<audio::OpenedTrack> track_;
};

}  // namespace

Result<std::unique_ptr<ClipPacketReader>> open_track_packets(const std::string& path, const std::string&) {
  // Opened once on its own so that a file that cannot be read is told apart from one whose contents
  // the decoder does not recognise; the track's texts do not say which of the two happened.
  auto fd = open_regular_file(text_to_path(path));
  if (!fd) return fail("nie mogę otworzyć źródła: " + fd.error());
  ::close(*fd);
  auto track = audio::open_file_track(path);
  if (!track) return fail("nieznany format źródła: " + track.error());
  return std::unique_ptr<ClipPacketReader>(std::make_unique<TrackPackets>(std::move(*track)));
}

}  // namespace nuvra
