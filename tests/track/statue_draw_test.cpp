// Drawing statues: a far-sized statue turns to face a far camera, far statues are culled at low detail, and the
// lit pass puts a statue's picture on screen.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/model_lod.h"
#include "scene/scene_services.h"
#include "track/statue_draw.h"
#include "track/statues.h"
#include "track_test_fixture.h"

namespace {

// A square of side 2 in the model's x-y plane facing +z.
const char* const SQUARE_QM =
    "4 2\n-1 -1 0 0 0 1 0 0\n1 -1 0 0 0 1 1 0\n1 1 0 0 0 1 1 1\n-1 1 0 0 0 1 0 1\n0 1 2\n0 2 3\n";

class StatueDraw : public track_test {
 protected:
  void SetUp() override {
    track_test::SetUp();
    write("test/square.qm", SQUARE_QM);
    write("test/red.ppm", solid_ppm(4, 4, 255, 0, 0));
    statues_create();
  }
  void TearDown() override {
    model_detail = 50;
    track_test::TearDown();
  }
  statue& add(float x, float z, float heading) {
    int32_t i = statue_add(x, 0, z, heading, "@test/square.qm", "@test/red.ppm", nullptr);
    return array_get<statue>(&statue_table, i);
  }
};

std::array<float, 3> column(const float f[9], int c) { return {f[c], f[3 + c], f[6 + c]}; }

TEST_F(StatueDraw, FarSizedStatueFacesAFarCameraAndKeepsItsFrameOverhead) {
  statue& s = add(0, 0, 4.0f);  // far size 16
  ASSERT_EQ(s.far_size, 16.0f);
  const float near_eye[3] = {10, 0, 0}, far_eye[3] = {30, 5, 0}, overhead[3] = {0, 50, 0};
  statue_draw(&s, near_eye, 0);
  EXPECT_EQ(column(s.frame, 2), (std::array<float, 3>{0, 0, 1}));  // not yet: identity
  statue_draw(&s, far_eye, 0);
  EXPECT_EQ(column(s.frame, 2), (std::array<float, 3>{1, 0, 0}));  // towards the camera, level
  EXPECT_EQ(column(s.frame, 1), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(column(s.frame, 0), (std::array<float, 3>{0, 0, -1}));
  statue_draw(&s, overhead, 0);
  for (float v : s.frame) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(column(s.frame, 2), (std::array<float, 3>{1, 0, 0}));  // no horizontal direction: the last frame stays
}

TEST_F(StatueDraw, LowDetailCullsFarStatues) {
  statue& s = add(0, 0, 0.0f);
  const float eye[3] = {150, 0, 0};
  render_stats = {};
  statue_draw(&s, eye, 0);
  EXPECT_EQ(render_stats.model_triangles, 2);
  model_detail = 5;  // farther than 100 is not drawn
  statue_draw(&s, eye, 0);
  EXPECT_EQ(render_stats.model_triangles, 2);
  const float close[3] = {90, 0, 0};
  statue_draw(&s, close, 0);
  EXPECT_EQ(render_stats.model_triangles, 4);
}

TEST_F(StatueDraw, LitPassShowsThePicture) {
  add(0, -5, 0.0f);
  add(5, -30, 0.0f);  // same picture: bound once
  int32_t plain = statue_add(-5, 0, -5, 0, "@test/square.qm", nullptr, nullptr);  // no picture: not drawn
  ASSERT_EQ(plain, 2);
  glViewport(0, 0, TRACK_TEST_WIDTH, TRACK_TEST_HEIGHT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.5, 0.5, -0.375, 0.375, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  render_stats = {};
  const float eye[3] = {0, 0, 0};
  statues_draw(eye);
  EXPECT_EQ(render_stats.texture_changes, 1);
  EXPECT_EQ(render_stats.model_triangles, 4);
  uint8_t centre[3] = {};
  glReadPixels(TRACK_TEST_WIDTH / 2, TRACK_TEST_HEIGHT / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, centre);
  EXPECT_GT(centre[0], 100);
  EXPECT_LT(centre[1], 30);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

}  // namespace
