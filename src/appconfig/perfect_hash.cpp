/*
 * Searches for a hash key and one displacement pair per bucket that send every path to a different
 * slot. For each candidate key it groups the paths into buckets, then places whole buckets one
 * after another, and it moves to the next key as soon as one bucket fits nowhere. The entries must
 * later be laid out by the same bucket_of and slot_of, or lookups will miss.
 */
#include "appconfig/perfect_hash.h"

#include <algorithm>
#include <numeric>

namespace nuvra::assets {

bool build_perfect_hash(const std::vector<std::string>& keys, std::uint64_t& key_out,
                        std::vector<Displacement>& disp) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  if (n == 0) {
    key_out = 0;
    // One pair is kept even here, so the bucket count is never zero.
    disp.assign(1, {0, 0});
    return true;
  }
  // About five paths per bucket, rounded up: 12 paths give (12 + 4) / 5 = 3 buckets.
  const std::uint32_t buckets = std::max<std::uint32_t>(1, (n + 4) / 5);
  for (std::uint64_t key = 1; key < 100000; ++key) {
    std::vector<std::vector<std::uint32_t>> members(buckets);
    std::vector<std::uint64_t> hashes(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      hashes[i] = path_hash(keys[i], key);
      members[bucket_of(hashes[i], buckets)].push_back(i);
    }
    std::vector<std::uint32_t> order(buckets);
    std::iota(order.begin(), order.end(), 0);
    // Largest buckets go first, while many slots are still free; a single path can fill a gap left
    // at the end.
    std::sort(order.begin(), order.end(), [&](auto a, auto b) { return members[a].size() > members[b].size(); });
    std::vector<bool> used(n, false);
    disp.assign(buckets, {0, 0});
    bool ok = true;
    for (auto b : order) {
      bool placed = false;
      for (std::uint32_t d0 = 0; d0 < n && !placed; ++d0) {
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
          std::vector<std::uint32_t> slots;
          bool fits = true;
          for (auto i : members[b]) {
            // With n = 12, f1 = 3, f2 = 5 and the pair {2, 1} the slot is (3 + 2 * 5 + 1) % 12 =
            // 2.
            auto s = slot_of(hashes[i], {d0, d1}, n);
            if (used[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
              fits = false;
              break;
            }
            slots.push_back(s);
          }
          if (!fits) continue;
          // Slots are claimed only once the whole bucket fits, so a rejected pair leaves nothing
          // to undo.
          for (auto s : slots) used[s] = true;
          disp[b] = {d0, d1};
          placed = true;
        }
      }
      if (!placed) {
        ok = false;
        break;
      }
    }
    if (ok) {
      key_out = key;
      return true;
    }
  }
  // Duplicate paths end here after all keys are tried, since equal hashes always share a slot.
  // key_out is then untouched, but disp holds leftovers of the last attempt.
  return false;
}

}  // namespace nuvra::assets
