#include "platform/free_memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace nuvra::platform {
namespace {

// Resident pages of this process, from /proc/self/statm.
long resident_kib() {
  long size = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the save of a long queue does to its thread's arena: many mid-sized blocks, written to,
// then freed but for every eighth, which stays (as what the work hands on does), so the arena
// cannot shrink from its end.
TEST(FreeMemory, ReturnsWhatAFinishedThreadLeftFreeInsideItsArena) {
  constexpr std::size_t kBlocks = 1024, kBlock = 16 * 1024;  // 16 MiB, below the mmap threshold
  std::vector<void*> kept;
  std::thread([&] {
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
      blocks.push_back(::operator new(kBlock));
      std::memset(blocks.back(), 1, kBlock);
    }
    for (std::size_t i = 0; i < kBlocks; ++i) (i % 8 == 7 ? kept.push_back(blocks[i]) : ::operator delete(blocks[i]));
  }).join();
  const long before = resident_kib();
  release_free_memory();
  const long after = resident_kib();
  for (void* b : kept) ::operator delete(b);
  EXPECT_GT(before - after, 8 * 1024) << "resident " << before << " KiB before, " << after << " KiB after";
}

}  // namespace
}  // namespace nuvra::platform
