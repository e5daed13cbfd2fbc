// The two-bone reach: finite bones whose ends meet, bent toward the pole, for targets in and out of reach, at the
// root, and with the pole on the root-target line.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/rider_pose.h"

namespace {

struct reach_case {
  const char* name;
  vec3 root, target, pole;
  float l1, l2;
  bool in_reach;  // the second bone ends on the target itself
};

TEST(TwoBoneIk, BonesAreFiniteAndMeet) {
  const reach_case cases[] = {
      {"in reach", {0, 0, 0}, {1.5f, 0, 0}, {0.5f, 1, 0}, 1.0f, 1.0f, true},
      {"beyond reach", {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, 1.0f, 1.0f, false},
      {"closer than the difference", {1, 2, 3}, {1.2f, 2, 3}, {1, 3, 3}, 2.0f, 0.5f, false},
      {"at the root", {1, 2, 3}, {1, 2, 3}, {1, 3, 3}, 1.0f, 1.0f, false},
      {"pole on the line", {0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}, 1.0f, 1.0f, true},
      {"pole and target at the root", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.9f, 1.15f, false},
      {"equal lengths, target at the root", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1.3f, 1.3f, false},
  };
  for (const reach_case& c : cases) {
    SCOPED_TRACE(c.name);
    vec3 joint = two_bone_ik(c.root, c.l1, c.target, c.l2, c.pole);
    ASSERT_TRUE(vec3_finite(joint));
    EXPECT_NEAR(vec3_length(joint - c.root), c.l1, 1e-4f);
    vec3 d = c.target - c.root;
    if (c.in_reach) {
      EXPECT_NEAR(vec3_length(joint - c.target), c.l2, 1e-4f);
    } else if (vec3_length(d) > 0.0f) {
      // The chain reaches along the root-target line as far as it may: its end is l2 from the joint.
      float reach = std::fmin(std::fmax(vec3_length(d), std::fabs(c.l1 - c.l2) + 1e-3f), 0.95f * (c.l1 + c.l2));
      vec3 end = c.root + vec3_normalize(d) * reach;
      EXPECT_NEAR(vec3_length(joint - end), c.l2, 1e-3f);
    }
  }
}

TEST(TwoBoneIk, BendsTowardThePoleEvenBeyondReach) {
  for (float distance : {1.0f, 1.8f, 5.0f, 100.0f}) {
    vec3 joint = two_bone_ik({0, 0, 0}, 1.0f, {distance, 0, 0}, 1.0f, {0.3f, 0, -2});
    EXPECT_LT(joint.z, -0.1f) << distance;  // a bent joint on the pole's side, never straight
    EXPECT_NEAR(joint.y, 0.0f, 1e-5f);
  }
}

}  // namespace
