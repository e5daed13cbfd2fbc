// The debug check: on in the sanitizer build (a broken rule stops with its condition), out otherwise.
#include <gtest/gtest.h>

#include "platform/quav_check.h"

namespace {

int evaluations = 0;
bool counted(bool value) {
  ++evaluations;
  return value;
}

}  // namespace

TEST(QuavCheck, HeldRuleEvaluatesOnlyWhenChecksAreOn) {
  evaluations = 0;
  QUAV_CHECK(counted(true));
  EXPECT_EQ(evaluations, QUAV_CHECKS_ON ? 1 : 0);
}

TEST(QuavCheck, BrokenRuleStopsWithItsConditionWhenOn) {
  if (!QUAV_CHECKS_ON) {
    evaluations = 0;
    QUAV_CHECK(counted(false));  // compiled out: neither evaluated nor stopping
    EXPECT_EQ(evaluations, 0);
    return;
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int index = 7, count = 3;
  EXPECT_DEATH(QUAV_CHECK(index < count), "quav_check_test.cpp:[0-9]+: check failed: index < count");
}
