#pragma once
// The one-shot loopback listener of a sign-in: the service sends the browser back to
// "http://127.0.0.1:<port>" with the authorization code in the query, and the wait takes the code
// from the request line and answers the browser with a small page.
//
// The wait reads every open connection at once. A connection may take only `line_time` to deliver
// its request line of at most `line_cap` bytes, and beyond `max_pending` open ones the oldest is
// closed, so clients that connect and send nothing, or send an endless line, neither hold the wait
// nor delay the browser's request.
// Only a request that carries the state of this sign-in decides the outcome; any other request
// (a wrong or missing state, a request for an icon) is answered with the failure page and the wait
// goes on until its limit.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "common/result.h"

namespace nuvra::oauth {

struct RedirectWait {
  std::chrono::milliseconds limit{180'000};     // from the start of the wait
  std::chrono::milliseconds poll{150};          // the longest pause between looks at the listener
  std::chrono::milliseconds line_time{3'000};   // for one connection to deliver its request line
  std::size_t line_cap = 8192;                  // bytes of the request line, its line feed included
  std::size_t max_pending = 32;                 // connections read at once
  // Looked at between polls: true ends the wait (the account was signed out meanwhile).
  std::function<bool()> abandoned;
};

class RedirectListener {
 public:
  // Binds 127.0.0.1 on a port the system chooses. Errors: "nie mogę otworzyć gniazda: {cause}",
  // "nie znam własnego portu: {cause}".
  static Result<RedirectListener> open();

  RedirectListener(RedirectListener&& other) noexcept;
  RedirectListener& operator=(RedirectListener&& other) noexcept;
  RedirectListener(const RedirectListener&) = delete;
  RedirectListener& operator=(const RedirectListener&) = delete;
  ~RedirectListener();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>": no path, no trailing slash; sent in the consent address and again in
  // the code exchange.
  std::string redirect_uri() const;

 private:
  friend Result<std::string> wait_for_redirect(RedirectListener listener, const std::string& state,
                                               const RedirectWait& wait);
  RedirectListener(int fd, int port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  int port_ = 0;
};

// Waits for the browser's redirect and closes the listener on every way out. The outcome is the
// authorization code or a Polish message: "nie mogę nasłuchiwać: {cause}", "nasłuch przerwany:
// {cause}", "upłynął czas oczekiwania na zgodę", "zgoda nieudzielona: {error}", "odpowiedź bez
// kodu", "wylogowano w trakcie logowania".
Result<std::string> wait_for_redirect(RedirectListener listener, const std::string& state,
                                      const RedirectWait& wait = {});

}  // namespace nuvra::oauth
