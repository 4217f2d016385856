#pragma once
// How one page receives events whose payload is large. Such events are full states (the whole
// queue, the whole library view), sent again after every small change, so most of each payload
// repeats the previous one: a queue that grew by 25 entries starts with the 2,000 it had. The page
// keeps the last large payload of each event, and the next one travels as "the first k elements of
// this array are the ones you have" plus the text of the rest; the page parses only the rest and
// puts the payload together, its listeners get the same payload as ever, and the kept elements are
// the very objects of the previous payload. Small payloads go whole.
//
// Each delivery is a call of one of two fixed functions of the page's shim
// (platform/gtk/bridge_scripts.h) with the payload's text as an argument, which the page parses:
// the engine compiles and keeps one script per function, never one per payload. A part call answers
// false when the page no longer holds the payload it builds on (it reloaded, or the shim was not
// there yet), and `refused` then gives the call that sends the latest payload whole.
// One EventParts per page, used on the GTK main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuvra::platform {

// A payload's text, shared by the pages it goes to.
using SharedText = std::shared_ptr<const std::string>;

// Where a payload's text starts to differ from the previous one, seen as the outermost array the
// difference lies in: the keys that lead to it from the top (each as its JSON string, one object
// level each), where its text opens, how many of its elements lie wholly before the difference, and
// where the first of the others starts.
struct SharedElements {
  std::vector<std::string_view> keys;
  std::size_t open = 0;
  std::size_t kept = 0;
  std::size_t rest = 0;
};

// For two valid JSON texts: the elements that `before` and `after` share at the start of the
// outermost array in which they first differ; nothing when they first differ outside any array, or
// when no whole element comes before the difference. The views point into `after`.
std::optional<SharedElements> shared_elements(std::string_view before, std::string_view after);

// The comparisons of one broadcast. The pages it reaches mostly hold the same previous payload, and
// comparing a long payload with it reads both texts through: done once here for all of them. Kept
// for the one broadcast only; it holds the texts it compared until then.
class SharedElementsMemo {
 public:
  std::optional<SharedElements> find(const SharedText& before, const SharedText& after);

 private:
  SharedText before_, after_;
  std::optional<SharedElements> found_;
};

class EventParts {
 public:
  // Payloads below this many bytes go whole, outside the parts.
  static constexpr std::size_t kLarge = 4096;

  // The arguments of one call of the shim.
  struct Delivery {
    std::string event;
    // JSON text: the whole payload (empty for none) or, for a part built on an earlier payload,
    // the payload with only the changed array's other elements.
    SharedText text;
    std::string source;
    // The number of a part, to hand to `refused` when the call answers false; 0 for a small
    // payload, which goes outside the parts and whose answer does not matter.
    std::uint64_t part = 0;
    // The part this one builds on (0: the payload is whole), the JSON array of the keys that lead
    // to the changed array, and how many of its first elements the page takes over.
    std::uint64_t base = 0;
    std::string keys = "[]";
    std::size_t kept = 0;
  };

  // What delivers `payload_json` (valid JSON text) of `event` from `source`. `memo`, when given, is
  // that of the broadcast the payload is part of.
  Delivery delivery(const std::string& event, const SharedText& payload_json, const std::string& source,
                    SharedElementsMemo* memo = nullptr);

  // Part `part` of `event` was refused by the page. When it is still the latest of its event and
  // was built on an earlier payload: the delivery of the latest payload whole (so a page that
  // reloaded gets the current state, not nothing). A refused whole payload is not sent again: the
  // page has no shim to take it.
  std::optional<Delivery> refused(const std::string& event, std::uint64_t part);

  // The page is loading again: it holds no payload any more.
  void forget() { last_.clear(); }

 private:
  struct Last {
    std::uint64_t part = 0;
    bool built_on_earlier = false;
    SharedText text;
    std::string source;
  };
  Delivery whole(const std::string& event, Last& last);
  std::map<std::string, Last, std::less<>> last_;
};

}  // namespace nuvra::platform
