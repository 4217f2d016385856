#include "platform/broadcast_pacing.h"

#include <gtest/gtest.h>

namespace nuvra::platform {
namespace {

using namespace std::chrono_literals;
using Clock = BroadcastPacing::Clock;

SharedText text(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

std::vector<std::string> events_of(const std::vector<BroadcastPacing::Held>& held) {
  std::vector<std::string> out;
  for (const auto& h : held) out.push_back(h.event + "=" + *h.text);
  return out;
}

TEST(BroadcastPacing, TheFirstOfABurstGoesAtOnceAndTheLatestOfTheRestWhenTheGapEnds) {
  BroadcastPacing pacing(50ms);
  const auto t0 = Clock::now();
  EXPECT_TRUE(pacing.admit("playlist:changed", text("25"), t0));
  EXPECT_FALSE(pacing.due());
  // Batches faster than the gap: each takes the place of the one that waits.
  EXPECT_FALSE(pacing.admit("playlist:changed", text("50"), t0 + 8ms));
  EXPECT_FALSE(pacing.admit("playlist:changed", text("75"), t0 + 16ms));
  ASSERT_TRUE(pacing.due());
  EXPECT_EQ(*pacing.due(), t0 + 50ms);
  EXPECT_EQ(events_of(pacing.take(t0 + 50ms)), (std::vector<std::string>{"playlist:changed=75"}));
  EXPECT_FALSE(pacing.due());
  // The gap now counts from the state just sent.
  EXPECT_FALSE(pacing.admit("playlist:changed", text("100"), t0 + 90ms));
  EXPECT_EQ(*pacing.due(), t0 + 100ms);
  EXPECT_TRUE(pacing.take(t0 + 100ms).size() == 1);
  // After a quiet gap a change goes out at once.
  EXPECT_TRUE(pacing.admit("playlist:changed", text("125"), t0 + 200ms));
}

TEST(BroadcastPacing, EventsArePacedApartAndWhatWaitsGoesInTheOrderItBeganToWait) {
  BroadcastPacing pacing(50ms);
  const auto t0 = Clock::now();
  EXPECT_TRUE(pacing.admit("library:changed", text("a"), t0));
  EXPECT_TRUE(pacing.admit("playlist:changed", text("q1"), t0 + 10ms));  // another event: its own gap
  EXPECT_FALSE(pacing.admit("playlist:changed", text("q2"), t0 + 20ms));
  EXPECT_FALSE(pacing.admit("library:changed", text("b"), t0 + 30ms));
  EXPECT_FALSE(pacing.admit("playlist:changed", text("q3"), t0 + 40ms));
  EXPECT_EQ(*pacing.due(), t0 + 50ms);  // the library's gap ends first
  // Sent early (another delivery comes first): both, in the order they began to wait.
  EXPECT_EQ(events_of(pacing.take(t0 + 45ms)),
            (std::vector<std::string>{"playlist:changed=q3", "library:changed=b"}));
  EXPECT_TRUE(pacing.take(t0 + 46ms).empty());
  EXPECT_FALSE(pacing.admit("library:changed", text("c"), t0 + 60ms));
  EXPECT_EQ(*pacing.due(), t0 + 95ms);
}

}  // namespace
}  // namespace nuvra::platform
