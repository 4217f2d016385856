#pragma once
// The PulseAudio backend (also PipeWire through pipewire-pulse): one threaded main loop and one
// context per host, connected on first use and rebuilt when the server went away.
//
// The default output device is the server's default sink. Each sink offers F32, I32 and I16 at its
// own rate and channel count (the server converts); streams are tied to their sink, so a sink that
// disappears fails the stream (reported as DeviceGone) instead of moving it silently. Loopback
// capture reads the sink's monitor source in F32.
#include <memory>

#include "audio/output/driver.h"

namespace nuvra::audio::output {

// The host for the program. `client_name` is what the server shows for our streams.
std::shared_ptr<Host> make_pulse_host(const char* client_name = "Nuvra");

}  // namespace nuvra::audio::output
