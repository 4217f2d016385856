#pragma once
// Test builds only: with NUVRA_TEST_RECORD_BRIDGE=<file>, every call a page makes with its answer,
// and every event a page is sent, are written to the file as they happen, one JSON line each:
//   {"t":<seconds>,"label":"main","call":"<the message's text>","reply":"<the answer's envelope>"}
//   {"t":<seconds>,"label":"main","event":"<name>","payload":"<JSON text>","source":"backend"}
// The playback benchmark replays a window's page from them in a bare web view, without the player
// behind it. Release builds record nothing, and so does a test build without the variable.
#include <string>

namespace nuvra::platform::gtk {

// Whether this run records (a test build started with the variable).
bool recording();
void record_call(const std::string& label, const std::string& body, const std::string& envelope);
void record_event(const std::string& label, const std::string& event, const std::string& payload,
                  const std::string& source);

}  // namespace nuvra::platform::gtk
