/*
 * Supplies the stop conditions that paged reads check between requests.
 */
#include "youtube/oauth/paging.h"

namespace nuvra::oauth {

StillWanted while_generation(const ServiceState& s, std::uint64_t generation) {
  // Holds `s` by reference, so `s` must outlive the returned function.
  return [&s, generation] { return s.generation.load() == generation; };
}

bool Paging::follow(const std::optional<std::string>& next, std::size_t added) {
  ++pages_;
  if (!next || added == 0 || pages_ >= most_pages_) return false;
  return followed_.insert(*next).second;
}

}  // namespace nuvra::oauth
