// The steering assist's formulas, dirt budgets and ramps over plain values, degenerate settings included.
#include <gtest/gtest.h>

#include <cmath>

#include "base/math_constants.h"
#include "bike/dirt_spray.h"
#include "bike/ramp.h"
#include "bike/steering_assist.h"

namespace {
constexpr float quarter_pi = 0.785398185f;
}  // namespace

TEST(SteeringAssistFormulas, LockLimitBySpeedAndGrip) {
  struct Case {
    const char* what;
    float sf, restricted_lock, grip, want;
  };
  // Full lock speed 10, restricted lock speed 50 (the defaults).
  const Case cases[] = {
      {"standing", 0, 0.0872665f, 1.0f, quarter_pi},
      {"at full lock speed", 10, 0.0872665f, 0.1f, quarter_pi},
      {"at restricted speed", 50, 0.0872665f, 1.0f, 0.0872665f},
      {"fast on little grip", 80, 0.0872665f, 0.5f, 0.174533f},
      {"grip below an eighth counts as an eighth", 80, 0.05f, 0.01f, 0.4f},
      {"never more than pi / 4", 80, 0.2f, 0.125f, quarter_pi},
      {"restricted lock 0 at speed", 80, 0.0f, 1.0f, 0.0f},
      // Halfway in 1/speed between 1/10 and 1/50 is 1/(1/0.06) = 16.67.
      {"halfway in one over speed", 1.0f / 0.06f, 0.0f, 1.0f, quarter_pi / 2},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(steering_lock(c.sf, 10, 50, c.restricted_lock, c.grip), c.want, 1e-5f) << c.what;
  // Full lock speed above the restricted one: the blend still ends one unit above the full lock speed.
  EXPECT_NEAR(steering_lock(40, 40, 20, 0.1f, 1), quarter_pi, 1e-6f);
  EXPECT_NEAR(steering_lock(41, 40, 20, 0.1f, 1), 0.1f, 1e-6f);
}

TEST(SteeringAssistFormulas, ServoDeadZonesAndLimit) {
  EXPECT_EQ(steer_servo_command(1.0f / 32, 0), 0.0f);  // within the dead zone, at rest
  EXPECT_EQ(steer_servo_command(-0.03f, 0), 0.0f);
  EXPECT_EQ(steer_servo_command(0, 0.0004f), 0.0f);          // a crawl of the hinge below 1/2400
  EXPECT_FLOAT_EQ(steer_servo_command(5, 0), 0.666666687f);  // error clamped to 0.25, command to 2/3
  EXPECT_FLOAT_EQ(steer_servo_command(-5, 0), -0.666666687f);
  // c = 0.1: e = (0.1 - 1/32) x 8 = 0.55, less 1/2400, halved.
  EXPECT_NEAR(steer_servo_command(0.1f, 0), 0.5f * (0.55f - 1.0f / 2400), 1e-6f);
  // The hinge already turning toward the target asks for less.
  EXPECT_LT(steer_servo_command(0.1f, 0.3f), steer_servo_command(0.1f, 0));
}

TEST(SteeringAssistFormulas, KnockdownTurnsAndLimitsTheDamping) {
  struct Case {
    float knockdown, damping, want;
  };
  const Case cases[] = {
      {256, 300, -300},  // fully reversed
      {224, 300, -150},  // half way to reversed
      {193, 300, -300 * 0.015625f},
      {192, 300, 0},         // no damping at 192
      {100, 300, 95.8333f},  // limited to 200 x 92 / 192
      {100, -300, -95.8333f},
      {100, 50, 50},
      {0, 300, 300},
      {-50, 300, 300},
  };
  for (const Case& c : cases) EXPECT_NEAR(knockdown_damping(c.knockdown, c.damping), c.want, 1e-3f) << c.knockdown;
}

TEST(SteeringAssistFormulas, LandingDampingFadesInThirtyTwoTicks) {
  float d = 2.0f;  // the default factor; falloff 0.25 s
  int ticks = 0;
  while (d > 1.0f && ticks < 100) {
    d = landing_damping_next(d, 2.0f, 0.25f);
    ++ticks;
  }
  EXPECT_EQ(ticks, 32);
  EXPECT_EQ(d, 1.0f);
  EXPECT_EQ(landing_damping_next(3.0f, 3.0f, 0.0f), 1.0f);  // no falloff: straight back to 1
  EXPECT_EQ(landing_damping_next(1.0f, 3.0f, 0.25f), 1.0f);
}

TEST(SteeringAssistFormulas, LeanAllowanceAndRollRate) {
  const float rla = PI_F / 4, dab = 30;
  EXPECT_EQ(assist_lean_allowance(0, dab, rla, 4), 0.0f);
  EXPECT_FLOAT_EQ(assist_lean_allowance(900, dab, rla, 4), 2 * PI_F);     // at max_dab_speed: any lean
  EXPECT_NEAR(assist_lean_allowance(225.001f, dab, rla, 4), rla, 1e-5f);  // just above 15 ft/s
  EXPECT_NEAR(assist_lean_allowance(450, dab, rla, 4), rla + (2 * PI_F - rla) * (225.0f / 675), 1e-5f);
  // Below 15 ft/s: (1 - (1 - v^2/m)^n) x rla, the upright help's curve rising much faster.
  EXPECT_NEAR(assist_lean_allowance(90, dab, rla, 4), (1 - std::pow(0.9f, 4.0f)) * rla, 1e-5f);
  EXPECT_NEAR(assist_lean_allowance(90, dab, rla, 32), (1 - std::pow(0.9f, 32.0f)) * rla, 1e-5f);
  // A dab speed below 15 ft/s never divides by its gap to 225.
  EXPECT_FLOAT_EQ(assist_lean_allowance(100, 7, rla, 4), 2 * PI_F);

  // Full steer at the top allowance asks for the largest roll rate the clamp allows: 5 pi / 4 away from upright,
  // 25 pi / 8 back toward it (a negative rate counts as back toward upright from a lean of 0 or more).
  EXPECT_FLOAT_EQ(target_roll_rate(1, 2 * PI_F, -0.1f), -3.92699099f);
  EXPECT_FLOAT_EQ(target_roll_rate(-1, 2 * PI_F, 0.1f), 3.92699099f);
  EXPECT_FLOAT_EQ(target_roll_rate(1, 2 * PI_F, 0), -9.81747723f);
  EXPECT_FLOAT_EQ(target_roll_rate(0, 0, 10), -9.81747723f);
  EXPECT_FLOAT_EQ(target_roll_rate(0, 0, 0.1f), -0.25f);
}

TEST(SteeringAssistFormulas, SlideMeasureStaysFiniteWithoutLock) {
  // With a restricted lock angle of 0 at speed the lock is 0: the measure is the step it tends to.
  EXPECT_EQ(assist_slide_measure(30, 0, 0.2f, -0.1f, 0), 1.0f);  // sliding toward the lean
  EXPECT_EQ(assist_slide_measure(30, 0, 0.2f, 0.1f, 0), 0.0f);
  EXPECT_EQ(assist_slide_measure(30, 0, 0.2f, 0.0f, 0), 0.0f);
  EXPECT_EQ(assist_slide_measure(30, 0, -0.2f, 0.1f, 0), 1.0f);
  // With lock: bars turned 30 degrees to the lean's side count fully, 15 not at all.
  EXPECT_FLOAT_EQ(assist_slide_measure(0, 0.5f, 0.1f, 0, 0.5235988f), 1.0f);
  EXPECT_FLOAT_EQ(assist_slide_measure(0, 0.5f, 0.1f, 0, 0.261799395f), 0.0f);
  EXPECT_FLOAT_EQ(assist_slide_measure(0, 0.5f, -0.1f, 0, -0.5235988f), 1.0f);
  // Slow: p = 0, q = lock / 8; a slip of lock / 16 toward the lean is half way.
  EXPECT_NEAR(assist_slide_measure(0, 0.5f, 0.1f, -0.5f / 16, 0), 0.5f, 1e-6f);
}

TEST(Ramps, EqualEndsGiveTheStep) {
  EXPECT_EQ(ramp01(5, 5, 5), 0.0f);
  EXPECT_EQ(ramp01(5.01f, 5, 5), 1.0f);
  EXPECT_EQ(ramp01(4, 5, 5), 0.0f);
  EXPECT_EQ(ramp01(NAN, 0, 1), 0.0f);
  EXPECT_FLOAT_EQ(ramp01(7.5f, 5, 10), 0.5f);
  EXPECT_FLOAT_EQ(ramp01(7.5f, 10, 5), 0.5f);  // falling ramps work too
}

TEST(DirtSpray, BudgetFromTheSetting) {
  // 250: two a tick, and a third in the half of the ticks whose draw mod 100 is below 50.
  int threes = 0;
  for (uint32_t draw = 0; draw < 100; ++draw) {
    int32_t b = roost_budget(250, draw);
    EXPECT_TRUE(b == 2 || b == 3);
    threes += b == 3;
  }
  EXPECT_EQ(threes, 50);
  int ones = 0;
  for (uint32_t draw = 0; draw < 100; ++draw) ones += roost_budget(99, draw) == 1;
  EXPECT_EQ(ones, 99);
  for (uint32_t draw = 0; draw < 100; ++draw) EXPECT_EQ(roost_budget(0, draw), 0);
  EXPECT_EQ(roost_budget(100, 0xffffffffu), 1);
}

TEST(DirtSpray, CountOfASprayType) {
  EXPECT_EQ(roost_count(2.5f, 0.49f, 10), 3);
  EXPECT_EQ(roost_count(2.5f, 0.5f, 10), 2);
  EXPECT_EQ(roost_count(2.5f, 0.1f, 2), 2);  // never more than the budget
  EXPECT_EQ(roost_count(2.0f, 0.0f, 10), 2);
  EXPECT_EQ(roost_count(0.0f, 0.0f, 10), 0);
  EXPECT_EQ(roost_count(NAN, 0.0f, 10), 0);
  EXPECT_EQ(roost_count(1e30f, 0.0f, 4), 4);
}
