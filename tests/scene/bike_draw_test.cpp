// Drawing riders: which parts each draw mode leaves out (counted in triangles), a fallen first-person rider, the
// same parts when riders are drawn gathered, the detail by the size on the screen, and the state both ways leave
// behind.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "bike/bike_bodies.h"
#include "graphics/model.h"
#include "graphics/model_draw.h"
#include "graphics/model_lod.h"
#include "graphics/shader_programs.h"
#include "scene/bike_draw.h"
#include "scene/rider_batch.h"
#include "scene/scene_projection.h"
#include "scene/scene_services.h"
#include "scene_fixture.h"

namespace {

// Triangles of a model's lit pass (its parts up to the first reflective one) and of its reflective pass.
int lit(const mesh_part* m) {
  int n = 0;
  for (; m && m->mode != -1.0f; m = m->next) n += m->triangle_count;
  return n;
}
int reflective(const mesh_part* m) {
  if (!model_has_reflection(m)) return 0;
  int n = 0;
  for (; m; m = m->next)
    if (m->mode == -1.0f) n += m->triangle_count;
  return n;
}
int both(const mesh_part* m) { return lit(m) + reflective(m); }

class BikeDraw : public scene_test {
 protected:
  scene_bike_ptr bike;
  void SetUp() override {
    scene_test::SetUp();
    scene_fonts_load();
    bike = scene_make_bike(0);
    ASSERT_NE(bike, nullptr);
    bike_translate(bike.get(), 100, 0, 100);
    const float eye[3] = {100, 3, 110};
    for (int i = 0; i < 3; ++i) scene_camera.position[i] = eye[i];
  }
  int triangles(int32_t mode) {
    const float eye[3] = {100, 3, 110};
    render_stats = {};
    bike_draw(bike.get(), mode, eye);
    return render_stats.model_triangles;
  }
};

TEST_F(BikeDraw, EachModeDrawsItsParts) {
  bike_record* b = bike.get();
  ASSERT_TRUE(b->frame_model && b->swingarm_model && b->rear_wheel_model && b->head_model && b->rider_plate_model &&
              b->rider_body_fp_model);
  const int bike_parts = both(b->frame_model) + both(b->fork_upper_model) + both(b->side_plates_model) +
                         both(b->front_plate_model) + lit(b->fork_lower_model) + lit(b->front_wheel_model);
  const int behind = both(b->swingarm_model) + both(b->rear_wheel_model);
  const int front_shine = reflective(b->fork_lower_model) + reflective(b->front_wheel_model);
  const int rider = both(b->rider_body_model) + both(b->head_model) + both(b->rider_plate_model);
  EXPECT_EQ(triangles(BIKE_DRAW_NORMAL), bike_parts + behind + front_shine + rider);
  // From inside: no swingarm, rear wheel, head or plate, no shine on the fork or the front wheel; the body is the
  // first-person one (mode 2) or none (mode 1).
  EXPECT_EQ(triangles(BIKE_DRAW_FIRST_PERSON), bike_parts + both(b->rider_body_fp_model));
  EXPECT_EQ(triangles(BIKE_DRAW_FIRST_PERSON_HIDDEN), bike_parts);
  // Once he has fallen the parts behind come back.
  b->fall_timer = 100;
  EXPECT_EQ(triangles(BIKE_DRAW_FIRST_PERSON_HIDDEN), bike_parts + behind + front_shine);
  b->fall_timer = 0;
}

// Drawn with other riders, gathered, a rider in each mode draws the same parts as alone.
TEST_F(BikeDraw, GatheredRidersDrawTheirModesParts) {
  scene_bike_ptr other = scene_make_bike(1, "12");
  ASSERT_NE(other, nullptr);
  bike_translate(other.get(), 104, 0, 100);
  bike_record* bikes[2] = {bike.get(), other.get()};
  const float eye[3] = {100, 3, 110};
  for (int32_t mode : {BIKE_DRAW_NORMAL, BIKE_DRAW_FIRST_PERSON, BIKE_DRAW_FIRST_PERSON_HIDDEN}) {
    const int32_t modes[2] = {mode, BIKE_DRAW_NORMAL};
    render_stats = {};
    riders_draw(bikes, modes, 2, eye);
    const int32_t together = render_stats.model_triangles;
    render_stats = {};
    bike_draw(other.get(), BIKE_DRAW_NORMAL, eye);
    const int32_t other_alone = render_stats.model_triangles;
    EXPECT_EQ(together, triangles(mode) + other_alone) << mode;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The detail drawn goes by the rider's size on the screen: a view of half the lines draws what the full one draws
// with twice the detail distance scale, alone or gathered, and lod_scale comes back as it was.
TEST_F(BikeDraw, DetailGoesByTheSizeOnTheScreen) {
  const float saved_extent[2] = {screen_half_extent[0], screen_half_extent[1]};
  GLint saved_viewport[4];
  glGetIntegerv(GL_VIEWPORT, saved_viewport);
  const float scale = lod_scale;
  auto drawn = [&](float lines, float distance, float times = 1) {
    lod_scale = scale * times;
    glViewport(0, 0, GLsizei(lines * 16 / 9), GLsizei(lines));
    projection_half_extents(lines * 16 / 9, lines, 75, screen_half_extent);
    const float eye[3] = {100, 3, 100 + distance};
    for (int i = 0; i < 3; ++i) scene_camera.position[i] = eye[i];
    render_stats = {};
    bike_draw(bike.get(), BIKE_DRAW_NORMAL, eye);
    const int32_t alone = render_stats.model_triangles;
    render_stats = {};
    bike_record* one[1] = {bike.get()};
    const int32_t normal[1] = {BIKE_DRAW_NORMAL};
    riders_draw(one, normal, 1, eye);
    EXPECT_EQ(render_stats.model_triangles, alone) << lines << " lines at " << distance << " ft";
    lod_scale = scale;
    return alone;
  };
  for (float distance : {4.0f, 8.0f, 16.0f, 32.0f}) EXPECT_EQ(drawn(225, distance), drawn(450, distance, 2)) << distance;
  EXPECT_LT(drawn(225, 12), drawn(450, 12));
  EXPECT_EQ(lod_scale, scale);
  glViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
  screen_half_extent[0] = saved_extent[0], screen_half_extent[1] = saved_extent[1];
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BikeDraw, LeavesTheRiderMatricesAndStateAsDocumented) {
  bike_record* b = bike.get();
  const dReal* p = dBodyGetPosition(b->rider_body);
  const dReal before[3] = {p[0], p[1], p[2]};
  dMatrix3 rotation;
  std::memcpy(rotation, dBodyGetRotation(b->rider_body), sizeof rotation);
  GLint depth_before = 0, depth_after = 0;
  glMatrixMode(GL_MODELVIEW);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
  for (int32_t mode : {BIKE_DRAW_NORMAL, BIKE_DRAW_FIRST_PERSON, BIKE_DRAW_FIRST_PERSON_HIDDEN}) triangles(mode);
  bike_record* both_ways[1] = {b};
  const int32_t normal[1] = {BIKE_DRAW_NORMAL};
  riders_draw(both_ways, normal, 1, scene_camera.position);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
  EXPECT_EQ(depth_after, depth_before);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(dBodyGetPosition(b->rider_body)[c], before[c]);
  EXPECT_EQ(std::memcmp(rotation, dBodyGetRotation(b->rider_body), sizeof rotation), 0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint source = 0, destination = 0;
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  EXPECT_EQ(source, GL_ONE);
  EXPECT_EQ(destination, GL_ONE);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
