// The scene frame's fixed order through its passes: sky, fog, light, terrain, riders, statues, billboards, ghosts,
// flares; which riders are drawn, as ghosts or not at all, and in which draw mode.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bike/bike_bodies.h"
#include "race/race_state.h"
#include "scene/bike_draw.h"
#include "scene/scene_frame.h"
#include "scene/scene_services.h"
#include "scene/scene_settings.h"
#include "scene_fixture.h"
#include "shell/settings.h"
#include "terrain/lighting.h"
#include "base/array.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/timing_gates.h"

namespace {

std::vector<std::string> trace;

// A 4x4 matrix stored as 16 floats has its diagonal at 0, 5, 10 and 15, the indices divisible by
// 5. Those must be 1 and the rest 0, within a millionth.
bool matrix_is_identity(GLenum which) {
  float m[16];
  glGetFloatv(which, m);
  for (int i = 0; i < 16; ++i)
    if (std::fabs(m[i] - (i % 5 == 0 ? 1.0f : 0.0f)) > 1e-6f) return false;
  return true;
}

void record_sky() { trace.push_back("sky"); }
void record_terrain(terrain_record*) {
  float sun[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, sun);
  trace.push_back(std::string("terrain") + (glIsEnabled(GL_FOG) ? " fogged" : "") +
                  (glIsEnabled(GL_LIGHT0) ? " lit" : ""));
}
// The alpha is read from the global ghost_alpha at the moment of the call, so the text shows what
// the frame had set for this rider, not a value passed in.
void record_bike(bike_record* b, int32_t mode, const float*) {
  char text[64];
  std::snprintf(text, sizeof text, "rider %d mode %d alpha %.2f", b->slot, mode, ghost_alpha);
  trace.push_back(text);
}
// Forwards to record_bike, so a rider drawn in the group leaves the same text as one drawn alone;
// only its place in the trace differs.
void record_riders(bike_record* const* bikes, const int32_t* modes, int32_t count, const float* camera) {
  for (int32_t i = 0; i < count; ++i) record_bike(bikes[i], modes[i], camera);
}
void record_statues(const float*) { trace.push_back(glIsEnabled(GL_ALPHA_TEST) ? "statues alpha-tested" : "statues"); }
void record_billboards(const float*, const float*, int32_t lookahead) {
  trace.push_back("billboards " + std::to_string(lookahead));
}
// The words are added only if the state holds during the call, so the expected text checks what
// the frame must set up before this pass.
void record_flares(const float*, const float*) {
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depth);
  trace.push_back(std::string("flares") + (matrix_is_identity(GL_MODELVIEW_MATRIX) ? " identity" : "") +
                  (depth == GL_ALWAYS ? " always" : ""));
}

// A local rider in slot 0 and replayed riders (ghosts offline) 3, 7.5 and 12 ft from it in slots 1 to 3.
class SceneFrame : public scene_test {
 protected:
  scene_bike_ptr bikes[4];
  // Member initialisers run before SetUp, so these copies hold the real passes and settings, not
  // the recorders.
  scene_passes_record saved = scene_passes;
  scene_settings_record saved_settings = scene_settings;
  void SetUp() override {
    scene_test::SetUp();
    const float offsets[4] = {0, 3, 7.5f, 12};
    for (int s = 0; s < 4; ++s) {
      bikes[s] = scene_make_bike(s);
      ASSERT_NE(bikes[s], nullptr);
      bike_translate(bikes[s].get(), 100 + offsets[s], 0, 100);
      rider_slots[s] = bikes[s].get();
      rider_control[s] = s == 0 ? CONTROL_LOCAL : CONTROL_REPLAYED;
    }
    // The entries are matched to the fields by position, so their order must follow
    // scene_passes_record.
    scene_passes = {record_sky,     record_terrain,    record_bike, record_riders,
                    record_statues, record_billboards, record_flares};
    scene_settings = {8, 0};
    hide_rider_setting.index = 0;
    // At 10 ft the three ghosts cover every case: 3 ft gives alpha 0, 12 ft gives 1, and 7.5 ft,
    // midway between 5 and 10, gives 0.5.
    ghost_fade_distance_setting.value = 10;
    trace.clear();
    net_client.socket = -1;
  }
  void TearDown() override {
    scene_passes = saved;
    scene_settings = saved_settings;
    hide_rider_setting.index = 0;
    // The slots hold plain pointers to bikes owned by the fixture, so they are emptied before the
    // bikes are freed.
    std::memset(rider_slots, 0, sizeof rider_slots);
    for (scene_bike_ptr& b : bikes) b.reset();
    fog_density = 0;
    scene_test::TearDown();
  }
  void draw(int32_t first_person_slot) {
    // The eye is more than 20 ft from all four riders, so the differing ghost alphas can only come
    // from the distance to the local rider.
    const float eye[3] = {105, 5, 120}, level[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    scene_draw(eye, level, 90, first_person_slot);
  }
};

TEST_F(SceneFrame, DrawsItsPassesInTheFixedOrder) {
  fog_density = 0.001f;
  // Starting from 7 shows that the frame itself clears the counters; from zero, the checks below
  // would pass even if it did not.
  render_stats = {7, 7, 7, 7, 7};
  draw(NO_SLOT);
  const std::vector<std::string> expected = {
      "sky",
      "terrain fogged lit",
      "rider 0 mode 0 alpha 1.00",
      "rider 3 mode 0 alpha 1.00",  // 12 ft away: opaque, with the live riders
      "statues alpha-tested",
      "billboards 8",
      "rider 2 mode 0 alpha 0.50",  // 7.5 ft: a ghost at half alpha after the billboards; 3 ft: not drawn
      "flares identity always",
  };
  EXPECT_EQ(trace, expected);
  // The last rider drawn was at alpha 0.50, so the frame has to put the alpha back to 1, or later
  // drawing would start see-through.
  EXPECT_EQ(ghost_alpha, 1.0f);
  EXPECT_EQ(render_stats.model_triangles, 0);
  EXPECT_EQ(render_stats.billboards, 0);
  EXPECT_EQ(render_stats.texture_changes, 0);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneFrame, CameraIsRecordedAndTheSkyLeftOutWhenUgly) {
  scene_settings.fugly = 1;
  // A quarter turn about the vertical axis: its 1 and -1 swap places when transposed, so a copy
  // with rows and columns exchanged would fail.
  const float eye[3] = {1, 2, 3}, turned[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  scene_draw(eye, turned, 70, NO_SLOT);
  EXPECT_EQ(trace.front(), "terrain lit");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scene_camera.position[i], eye[i]);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(scene_camera.rotation[i], turned[i]);
}

TEST_F(SceneFrame, TheRiderSeenFromInsideGetsTheFirstPersonModes) {
  // Entries 0 and 1 are sky and terrain, so riders start at 2. The viewed rider gets mode 2 while
  // hide_rider_setting is 0 and mode 1 when it is 1; others keep mode 0.
  draw(0);
  EXPECT_EQ(trace[2], "rider 0 mode 2 alpha 1.00");
  trace.clear();
  hide_rider_setting.index = 1;
  draw(3);
  EXPECT_EQ(trace[2], "rider 0 mode 0 alpha 1.00");
  // Rider 3 directly follows rider 0 because slot 1 is too close to be drawn and slot 2 comes
  // later, with the ghosts.
  EXPECT_EQ(trace[3], "rider 3 mode 1 alpha 1.00");
}

TEST_F(SceneFrame, StandingFlaggersMoveOnlyOnATrackWithGates) {
  billboards_create();
  const int32_t board = billboard_add(0, 0, 0, 2, 0.5f, nullptr);
  const int32_t starter = billboard_add(0, 0, 0, 2, 0.5f, nullptr);
  // The textures 77 and 66 are set by hand so that a flagger the frame leaves alone can be told
  // from one it updates.
  array_get<billboard>(&billboard_table, board).texture = 77;
  array_get<billboard>(&billboard_table, starter).texture = 66;
  const start_flagger_record saved_start = start_flagger;
  const finish_flagger_record saved_finish = finish_flagger;
  start_flagger.billboard = starter;
  for (int i = 0; i < START_FLAGGER_TEXTURES; ++i) start_flagger.textures[i] = texture_id(10 + i);
  const float from[3] = {1, 0, 2}, to[3] = {11, 0, 2};
  std::memcpy(start_flagger.first, from, sizeof from);
  std::memcpy(start_flagger.second, to, sizeof to);
  start_flagger.walk_time = 2;
  finish_flagger.billboard = board;
  for (int i = 0; i < FINISH_FLAGGER_TEXTURES; ++i) finish_flagger.textures[i] = texture_id(20 + i);
  warmup_ticks = 640;
  sim_tick = 128 * 7;  // 5 s of warm-up, then half of the 2 s walk
  draw(NO_SLOT);       // no timing gates: nothing changes
  EXPECT_EQ(array_get<billboard>(&billboard_table, starter).texture, 66u);
  EXPECT_EQ(array_get<billboard>(&billboard_table, starter).x, 0.0f);
  // One first-lap step is enough to give the track timing gates, and the same draw now moves the
  // starter.
  first_lap_steps = 1;
  race_result_count = 0;
  draw(NO_SLOT);
  const billboard& s = array_get<billboard>(&billboard_table, starter);
  EXPECT_EQ(s.texture, 13u);  // walking
  // Halfway along the walk from x = 1 to x = 11: 1 + 0.5 * 10 = 6.
  EXPECT_FLOAT_EQ(s.x, 6.0f);
  EXPECT_EQ(array_get<billboard>(&billboard_table, board).texture, 77u);  // no results rows: the board waits
  race_result_count = 1;
  race_results[0] = {0, 0, 0};
  final_lap = 2;  // one first-lap step passed, no normal lap: lap 1, the last one
  draw(NO_SLOT);
  EXPECT_EQ(array_get<billboard>(&billboard_table, board).texture, 22u);
  // The fixture does not reset these globals, so the test does. The checks above are all EXPECT,
  // which carry on after a failure; an ASSERT would return early and leave them changed for later
  // tests.
  first_lap_steps = 0;
  race_result_count = 0;
  final_lap = NOT_SET_LAP;
  sim_tick = 0;
  start_flagger = saved_start;
  finish_flagger = saved_finish;
  billboards_free();
}

// Calls scene_rider_alphas directly, without drawing, and changes one condition at a time on the
// same four riders.
TEST_F(SceneFrame, RiderVisibility) {
  float alpha[MAX_RIDERS];
  scene_rider_alphas(alpha, 10);
  EXPECT_EQ(alpha[0], 1.0f);
  EXPECT_EQ(alpha[1], 0.0f);
  EXPECT_FLOAT_EQ(alpha[2], 0.5f);
  EXPECT_EQ(alpha[3], 1.0f);
  scene_rider_alphas(alpha, 0);  // no fade distance: every ghost opaque (no division by zero)
  EXPECT_EQ(alpha[1], 1.0f);
  rider_control[0] = CONTROL_ROBOT;  // no local rider: nobody is a ghost
  scene_rider_alphas(alpha, 10);
  EXPECT_EQ(alpha[1], 1.0f);
  // Online: a remote rider without a state for a second is not drawn.
  net_client.socket = 5;
  net_client.own_slot = 0;
  net_client.own_start_gate = 0;
  rider_control[0] = CONTROL_LOCAL;
  sim_tick = 1000;
  newest_state_tick[1] = 1000 - 128;
  // The limit is exact: a state 128 ticks old hides the rider, one 127 ticks old does not. Slot 2
  // then reads 1 rather than 0.5, since online riders do not fade with distance.
  newest_state_tick[2] = 1000 - 127;
  newest_state_tick[3] = 1000;
  race_result_count = 0;
  scene_rider_alphas(alpha, 10);
  EXPECT_EQ(alpha[1], 0.0f);
  EXPECT_EQ(alpha[2], 1.0f);
  EXPECT_EQ(alpha[3], 1.0f);
  // Spectating: of the local slots only the viewed one.
  net_client.own_start_gate = NO_SLOT;
  rider_control[1] = CONTROL_LOCAL;
  viewed_slot = 1;
  scene_rider_alphas(alpha, 10);
  EXPECT_EQ(alpha[0], 0.0f);
  // Slot 1 still has the 128-tick-old state that hid it above; as the viewed local slot it is
  // drawn all the same.
  EXPECT_EQ(alpha[1], 1.0f);
  net_client.socket = -1;
  sim_tick = 0;
}

}  // namespace
