#pragma once
// The perfect hash of the embedded file table: a 64-bit hash of the path with a build-time key
// picks one displacement pair, which gives the entry index. Shared by the build-time tool that
// computes the pairs and the run-time lookup.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvra::assets {

inline std::uint64_t path_hash(std::string_view s, std::uint64_t key) {
  std::uint64_t h = 0xcbf29ce484222325ull ^ key;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  // Final avalanche so the bucket and the index bits are independent.
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h;
}

struct Displacement {
  std::uint32_t d0, d1;
};

inline std::uint32_t bucket_of(std::uint64_t h, std::uint32_t buckets) {
  return static_cast<std::uint32_t>(h % buckets);
}

inline std::uint32_t slot_of(std::uint64_t h, Displacement d, std::uint32_t n) {
  std::uint64_t f1 = (h >> 17) % n;
  std::uint64_t f2 = n > 1 ? ((h >> 40) % (n - 1)) + 1 : 1;
  return static_cast<std::uint32_t>((f1 + static_cast<std::uint64_t>(d.d0) * f2 + d.d1) % n);
}

// Finds a hash key and displacement pairs that give every key a slot of its own (build time).
bool build_perfect_hash(const std::vector<std::string>& keys, std::uint64_t& key_out,
                        std::vector<Displacement>& displacements);

}  // namespace nuvra::assets
