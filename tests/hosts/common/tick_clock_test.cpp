#include "hosts/common/tick_clock.hpp"

#include <gtest/gtest.h>

namespace invtro {
namespace {

TEST(TickClock, TicksComeDueOnTheOriginsGridHoweverLateTheHostLooks) {
  TickClock clock;
  EXPECT_EQ(TakeDueTicks(clock, 1000.0), 1u);  // the first tick is due at once
  EXPECT_EQ(TakeDueTicks(clock, 1000.0), 0u);
  EXPECT_NEAR(MsUntilNextTick(clock, 1000.0), kTickMs, 1e-9);
  // The host looks 3 ms late every time: the ticks still keep the grid, so
  // 70 of them take one second.
  std::uint64_t ticks = 1;
  double now = 1000.0;
  while (ticks < 70) {
    now += MsUntilNextTick(clock, now) + 3.0;
    ticks += TakeDueTicks(clock, now);
  }
  EXPECT_NEAR(now, 1000.0 + 69 * kTickMs + 3.0, 1e-6);
  // A host busy for two ticks' time runs both at once.
  EXPECT_EQ(TakeDueTicks(clock, now + 2 * kTickMs), 2u);
}

TEST(TickClock, AClockFarBehindStartsAgainFromNow) {
  TickClock clock;
  TakeDueTicks(clock, 0.0);
  // A hidden tab that slept for five seconds: one tick, not 350.
  EXPECT_EQ(TakeDueTicks(clock, 5000.0), 1u);
  EXPECT_DOUBLE_EQ(clock.originMs, 5000.0);
  EXPECT_NEAR(MsUntilNextTick(clock, 5000.0), kTickMs, 1e-9);
  // Behind by less than the limit: the grid holds and the missed ticks run.
  EXPECT_EQ(TakeDueTicks(clock, 5000.0 + 10 * kTickMs + 1.0), 10u);
}

}  // namespace
}  // namespace invtro
