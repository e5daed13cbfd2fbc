// The projection's half extents by aspect, the rotation helpers' axes, and the viewport and frustum set on GL.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "base/math_constants.h"
#include "scene/scene_projection.h"
#include "scene/scene_services.h"
#include "terrain/lighting.h"
#include "scene_fixture.h"

namespace {

TEST(Projection, HalfExtentsKeepTheHeightOfFourByThreeOnWideScreens) {
  const float t = std::tan(55.0f * PI_F / 180.0f);
  struct extent_case {
    float width, height, x, y;
  } cases[] = {
      {1920, 1080, 0.75f * t * 16.0f / 9.0f, 0.75f * t},
      {1024, 1280, t, t * 1.25f},
      {1024, 768, t, 0.75f * t},  // exactly 4:3 keeps the width
      {640, 480, t, 0.75f * t},
  };
  for (const extent_case& c : cases) {
    float out[2];
    projection_half_extents(c.width, c.height, 110.0f, out);
    EXPECT_NEAR(out[0], c.x, 1e-5f) << c.width << "x" << c.height;
    EXPECT_NEAR(out[1], c.y, 1e-5f) << c.width << "x" << c.height;
  }
}

TEST(Projection, RotationFromYawPitchLooksAlongPlusZAndUpWithPositivePitch) {
  float r[9];
  rotation_from_yaw_pitch(r, 0, 0);
  EXPECT_FLOAT_EQ(-r[2], 0);  // the view direction is minus the third column
  EXPECT_FLOAT_EQ(-r[5], 0);
  EXPECT_FLOAT_EQ(-r[8], 1);
  rotation_from_yaw_pitch(r, 0.5f, 1.0f);
  float look[3] = {-r[2], -r[5], -r[8]};
  EXPECT_NEAR(look[0], std::sin(1.0f) * std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(look[1], std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(look[2], std::cos(1.0f) * std::cos(0.5f), 1e-6f);
  // Right, up and back stay a right-handed orthonormal frame.
  float right[3] = {r[0], r[3], r[6]}, up[3] = {r[1], r[4], r[7]};
  float cross[3] = {right[1] * up[2] - right[2] * up[1], right[2] * up[0] - right[0] * up[2],
                    right[0] * up[1] - right[1] * up[0]};
  EXPECT_NEAR(cross[0], r[2], 1e-6f);
  EXPECT_NEAR(cross[1], r[5], 1e-6f);
  EXPECT_NEAR(cross[2], r[8], 1e-6f);
}

TEST(Projection, RotationFromQuaternionTurnsAboutItsAxis) {
  float r[9];
  const float h = std::sqrt(0.5f);
  rotation_from_quaternion(r, h, 0, h, 0);  // a quarter turn about y takes x to -z
  EXPECT_NEAR(r[0], 0, 1e-6f);
  EXPECT_NEAR(r[3], 0, 1e-6f);
  EXPECT_NEAR(r[6], -1, 1e-6f);
  rotation_from_quaternion(r, 1, 0, 0, 0);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(r[i], i % 4 == 0 ? 1.0f : 0.0f);
}

using ProjectionGl = scene_test;

TEST_F(ProjectionGl, SetsViewportFrustumAndResetsTheModelView) {
  track_lighting.near_plane = 0.25f;
  track_lighting.far_plane = 5000.0f;
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  scene_projection_set(400.5f, 300.9f, 90.0f);
  GLint viewport[4], mode;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(viewport[2], 400);
  EXPECT_EQ(viewport[3], 300);
  EXPECT_EQ(mode, GL_MODELVIEW);
  float m[16], p[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  EXPECT_NEAR(p[0], 1.0f / screen_half_extent[0], 1e-5f);  // frustum of the half extents at depth 1
  EXPECT_NEAR(p[5], 1.0f / screen_half_extent[1], 1e-5f);
  EXPECT_NEAR(screen_half_extent[0], 1.0f, 1e-6f);  // 90 degrees at a ratio of 4:3 or less
  glViewport(0, 0, SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT);
}

}  // namespace
