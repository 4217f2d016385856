/*
 * Checks the sample ring between one writer and one reader: what push accepts comes out of pop in
 * the same order, and both ends agree on how much is held. The first tests use both ends from one
 * thread, the last from two.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/engine/sample_ring.h"

using namespace nuvra::audio;

TEST(SampleRing, EverySlotIsUsableAndOrderIsKeptAcrossWraps) {
  auto [w, r] = make_sample_ring(4);
  float next_in = 0, next_out = 0;
  // Several laps around positions 0 … 7 with the ring filled to the brim each time.
  for (int lap = 0; lap < 5; ++lap) {
    // Each lap passes five samples through four slots, so the next lap starts one slot further on
    // and the full and empty states meet every slot.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(w.push(next_in++));
    EXPECT_FALSE(w.push(99.0f)) << "a full ring refuses";
    EXPECT_EQ(w.buffered(), 4u);
    EXPECT_EQ(r.available(), 4u);
    for (int i = 0; i < 3; ++i) {
      float v;
      ASSERT_TRUE(r.pop(v));
      EXPECT_EQ(v, next_out++);
    }
    ASSERT_TRUE(w.push(next_in++));
    for (int i = 0; i < 2; ++i) {
      float v;
      ASSERT_TRUE(r.pop(v));
      EXPECT_EQ(v, next_out++);
    }
    float v;
    EXPECT_FALSE(r.pop(v)) << "an empty ring gives nothing";
    EXPECT_EQ(r.available(), 0u);
  }
}

TEST(SampleRing, ClearDropsEverythingHeld) {
  auto [w, r] = make_sample_ring(8);
  for (int i = 0; i < 6; ++i) w.push(static_cast<float>(i));
  r.clear();
  EXPECT_EQ(r.available(), 0u);
  EXPECT_EQ(w.buffered(), 0u);
  w.push(42.0f);
  float v = 0;
  ASSERT_TRUE(r.pop(v));
  EXPECT_EQ(v, 42.0f);
}

TEST(SampleRing, OneWriterOneReaderThreadsSeeEverySampleInOrder) {
  auto [w, r] = make_sample_ring(64);
  // Floats hold whole numbers exactly up to 2^24, so each of the 200,000 samples can carry its own
  // index, and 64 slots make the ring wrap thousands of times.
  constexpr int kCount = 200000;
  std::thread producer([&w = w] {
    for (int i = 0; i < kCount;)
      if (w.push(static_cast<float>(i))) ++i;
  });
  int expected = 0;
  while (expected < kCount) {
    float v;
    if (r.pop(v)) {
      ASSERT_EQ(v, static_cast<float>(expected));
      ++expected;
    }
  }
  producer.join();
}
