#pragma once
// Replacing the play queue with internet streams (a catalogue list, a set of stations): the old
// queue is stored into the list it mirrored, the queue is detached from the library and from the
// account services, and the stream entries are installed under the list's name.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "playlist/records/remote_track.h"

namespace nuvra {

// Answers the number of entries placed in the queue (items without a web address are dropped).
// Never fails; an empty result still replaces the queue.
std::size_t replace_playlist_with_streams(App& app, std::vector<RemoteTrack> items,
                                          std::optional<std::string> name);

}  // namespace nuvra
