#pragma once
// How far a paged read of a service goes. A read follows the service's pages only while they lead
// somewhere new: it stops at a page token (or next-page address) it has followed before, at a page
// that added nothing to the result, after as many pages as the read holds items at most (each page
// it followed added one at least, so a read that keeps to its limit never needs more), and as soon
// as the job is no longer wanted (the account was signed out), so that a service answering in a
// circle can neither keep a job, nor the flag the job holds, for good.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "youtube/oauth/service_state.h"

namespace nuvra::oauth {

// Whether the job that reads is still wanted; an empty one always is.
using StillWanted = std::function<bool()>;

// Wanted while the service's generation is the one the job started with: a sign-out or a new
// client ends it.
StillWanted while_generation(const ServiceState& s, std::uint64_t generation);

// "wylogowano w trakcie": the error a read ends with once its job is no longer wanted.
inline constexpr const char* kAbandoned = "wylogowano w trakcie";

class Paging {
 public:
  // `most_items`: the most items the read holds; a service that gives one a page is still read
  // up to that limit.
  explicit Paging(std::size_t most_items, StillWanted wanted = {})
      : most_pages_(most_items), wanted_(std::move(wanted)) {}

  // Before each request: false once the job is no longer wanted.
  bool wanted() const { return !wanted_ || wanted_(); }

  // After a page that added `added` items and named `next` (its page token or next address,
  // none on the last page): whether that next page is to be read.
  bool follow(const std::optional<std::string>& next, std::size_t added);

 private:
  std::size_t most_pages_;
  StillWanted wanted_;
  std::unordered_set<std::string> followed_;
  std::size_t pages_ = 0;
};

}  // namespace nuvra::oauth
