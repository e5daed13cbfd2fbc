// Pictures of the race on the stock track "rabbithill", left among the test outputs: the 20-rider start from behind
// the grid (through the programs and through the fixed function), a rider in motion from the side, a rider dabbing
// at a standstill, roost behind a spinning rear wheel, a ghost rider, and the learned lines shown for debugging.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "autopilot/autopilot_services.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/dirt_spray.h"
#include "bike/ode_vec.h"
#include "graphics/font.h"
#include "graphics/model_draw.h"
#include "graphics/model_lod.h"
#include "graphics/shader_programs.h"
#include "platform/quav_log.h"
#include "race/race_start.h"
#include "race/race_state.h"
#include "race/race_step.h"
#include "scene/bike_draw.h"
#include "scene/particles.h"
#include "scene/rider_batch.h"
#include "scene/scene_doors.h"
#include "scene/scene_frame.h"
#include "scene/scene_settings.h"
#include "scene_fixture.h"
#include "shell/ui.h"
#include "support/fresh_process.h"
#include "terrain/terrain.h"

#include "terrain/terrain_height.h"
#include "track/track_list.h"
#include "track/track_load.h"

namespace {

// A camera at eye looking at target, as a rotation whose columns are right, up and backward.
void look_at(const vec3& eye, const vec3& target, float rotation[9]) {
  vec3 f = vec3_normalize(target - eye);
  vec3 right = vec3_normalize(vec3_cross(f, {0, 1, 0}));
  vec3 up = vec3_cross(right, f);
  const vec3 columns[3] = {right, up, -f};
  for (int c = 0; c < 3; ++c) {
    rotation[c] = columns[c].x;
    rotation[3 + c] = columns[c].y;
    rotation[6 + c] = columns[c].z;
  }
}

const char* TRACK_FOLDERS[] = {"rabbithill"};
const char* TRACK_NAMES[] = {"Rabbit Hill"};

// A race of 20 riders (the player in slot 0, robots behind) standing on the gates of "rabbithill".
class ScenePictures : public scene_test {
 public:
  static void SetUpTestSuite() {
    if (!scene_test_window()) return;
    scene_fonts_load();
    glEnable(GL_CULL_FACE);  // as the game's start-up leaves it
    const char* fixed = std::getenv("TARVEX_SCENE_FIXED_FUNCTION");
    shaders_in_use = !(fixed && *fixed) && gl_caps.has_fragment_shader && gl_caps.has_vertex_shader && shaders_init();
    scene_doors_install();
    ui_install();  // race start draws its progress on the loading screen
  }
  static void TearDownTestSuite() {
    if (current_track_name) track_unload();
    current_terrain = nullptr;
  }
  scene_settings_record saved_settings = scene_settings;
  void SetUp() override {
    scene_test::SetUp();
    current_terrain = &terrain_instance;
    track_list = {TRACK_FOLDERS, TRACK_NAMES, 1, 0};
    int32_t kinds[MAX_RIDERS] = {};
    kinds[0] = SLOT_LOCAL;
    for (int32_t s = 1; s < 20; ++s) kinds[s] = SLOT_ROBOT;
    race_start(kinds, 0, 0, 0, 3, 0);
    ASSERT_NE(current_track_name, nullptr) << "the stock track did not load";
    for (int32_t s = 0; s < 20; ++s) ASSERT_NE(rider_slots[s], nullptr) << s;
  }
  void TearDown() override {
    scene_settings = saved_settings;
    track_list = {};
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (rider_slots[s]) {
        bike_free(rider_slots[s]);
        rider_slots[s] = nullptr;
      }
    scene_test::TearDown();
  }
  static vec3 frame_position(int32_t s) { return v3(dBodyGetPosition(rider_slots[s]->frame_body)); }
  static vec3 forward(int32_t s) { return body_axis(rider_slots[s]->frame_body, {0, 0, -1}); }
  static vec3 right(int32_t s) { return body_axis(rider_slots[s]->frame_body, {1, 0, 0}); }
  // Draws the frame from eye toward target and saves it.
  static std::vector<uint8_t> picture(const char* name, vec3 eye, vec3 target, int32_t first_person = NO_SLOT) {
    float rotation[9];
    look_at(eye, target, rotation);
    const float position[3] = {eye.x, eye.y, eye.z};
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    scene_draw(position, rotation, 75, first_person);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << name;
    return save_frame(name);
  }
  // Puts the bike with its frame at p, turned to heading and rolled (negative leans right), at rest.
  static void place(bike_record* b, vec3 p, float heading, float roll) {
    bike_reset(b);
    if (roll != 0.0f) bike_rotate(b, 0, 0, 1, roll);
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 0, 1, 0, heading);
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
      dBodyID body = bike_body(b, i);
      dMatrix3 r;
      dMultiply0(r, turn, dBodyGetRotation(body), 3, 3, 3);
      dBodySetRotation(body, r);
      const dReal* q = dBodyGetPosition(body);
      dVector3 moved = {turn[0] * q[0] + turn[1] * q[1] + turn[2] * q[2], turn[4] * q[0] + turn[5] * q[1] + turn[6] * q[2],
                        turn[8] * q[0] + turn[9] * q[1] + turn[10] * q[2], 0};
      dBodySetPosition(body, moved[0], moved[1], moved[2]);
    }
    vec3 at = v3(dBodyGetPosition(b->frame_body));
    bike_translate(b, p.x - at.x, p.y - at.y, p.z - at.z);
  }
  static float heading_of(int32_t s) { return std::atan2(-forward(s).x, -forward(s).z); }
  // Pixels that differ from the same view drawn without any rider.
  static int rider_pixels(const std::vector<uint8_t>& with, vec3 eye, vec3 target) {
    bike_record* kept[MAX_RIDERS];
    for (int32_t s = 0; s < MAX_RIDERS; ++s) kept[s] = rider_slots[s], rider_slots[s] = nullptr;
    std::vector<uint8_t> without = picture("scene_no_riders", eye, target);
    for (int32_t s = 0; s < MAX_RIDERS; ++s) rider_slots[s] = kept[s];
    int n = 0;
    for (size_t i = 0; i < with.size(); i += 3)
      n += with[i] != without[i] || with[i + 1] != without[i + 1] || with[i + 2] != without[i + 2];
    return n;
  }
  // Only slot keep is drawn; the others come back at the end of the scope.
  struct only_one {
    bike_record* kept[MAX_RIDERS];
    explicit only_one(int32_t keep) {
      for (int32_t s = 0; s < MAX_RIDERS; ++s) {
        kept[s] = rider_slots[s];
        if (s != keep) rider_slots[s] = nullptr;
      }
    }
    ~only_one() {
      for (int32_t s = 0; s < MAX_RIDERS; ++s) rider_slots[s] = kept[s];
    }
  };
};

// The grid from 38 ft behind its middle and 14 ft up; the riders are to make a good part of the picture.
void start_grid(const char* name) {
  vec3 centre = {0, 0, 0};
  for (int32_t s = 0; s < 20; ++s) centre = centre + v3(dBodyGetPosition(rider_slots[s]->frame_body)) * (1.0f / 20);
  vec3 ahead = body_axis(rider_slots[0]->frame_body, {0, 0, -1});
  ahead = vec3_normalize({ahead.x, 0, ahead.z});
  vec3 eye = centre - ahead * 38.0f + vec3{0, 14, 0}, target = centre + ahead * 12.0f;
  render_stats = {};
  std::vector<uint8_t> pixels = ScenePictures::picture(name, eye, target);
  const int32_t triangles = render_stats.model_triangles;
  EXPECT_GT(triangles, 20 * 400);  // every rider drawn, far ones with a few hundred triangles
  int magenta = 0;
  for (size_t i = 0; i < pixels.size(); i += 3) magenta += pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 255;
  EXPECT_EQ(magenta, 0) << "sky and ground cover the frame";
  const int riders = ScenePictures::rider_pixels(pixels, eye, target);
  EXPECT_GT(riders, 15000);
  // The coarser models of the far riders cover about what the full ones do, with far fewer triangles.
  const float saved_scale = lod_scale;
  lod_scale = 0;
  std::vector<uint8_t> full = ScenePictures::picture((std::string(name) + "_full_detail").c_str(), eye, target);
  lod_scale = saved_scale;
  EXPECT_LT(3 * triangles, render_stats.model_triangles);
  const int full_riders = ScenePictures::rider_pixels(full, eye, target);
  EXPECT_NEAR(riders, full_riders, full_riders / 10);
}

TEST_F(ScenePictures, TwentyRiderStartFromBehindTheGrid) {
  EXPECT_EQ(shaders_in_use, 1);
  start_grid("scene_start_grid");
}

// The frame's riders drawn one by one, each through bike_draw.
void riders_one_by_one(bike_record* const* bikes, const int32_t* modes, int32_t count, const float* camera) {
  for (int32_t i = 0; i < count; ++i) bike_draw(bikes[i], modes[i], camera);
}

// Gathering every rider's parts by texture and material draws the picture that drawing them one by one does: only
// rounding (the parts are placed on the processor) may move an edge pixel or a colour step. The additive shine
// differs a little more: gathered, it adds onto every rider's lit parts behind it, not only those drawn before.
// With lifted, each gathered picture follows one of the same view with every rider 3 ft higher: what is drawn must
// be where the riders stand now, not where the frame before left them.
void riders_gathered_as_one_by_one(const char* name, bool lifted = false) {
  vec3 centre = {0, 0, 0};
  for (int32_t s = 0; s < 20; ++s) centre = centre + v3(dBodyGetPosition(rider_slots[s]->frame_body)) * (1.0f / 20);
  vec3 ahead = body_axis(rider_slots[0]->frame_body, {0, 0, -1});
  ahead = vec3_normalize({ahead.x, 0, ahead.z});
  // Close behind the grid, so the nearest riders are drawn at full detail, with the detail of the 720-line view the
  // switch distances are set for (the levels go by the size on the screen).
  const vec3 eye = centre - ahead * 16.0f + vec3{0, 6, 0}, target = centre + ahead * 10.0f;
  const int32_t saved_reflections = reflections_enabled;
  const float saved_scale = lod_scale;
  lod_scale = float(SCENE_TEST_HEIGHT) / 720.0f;
  for (int32_t shine : {0, 1}) {
    reflections_enabled = shine;
    const std::string file = std::string(name) + (shine ? "" : "_without_shine");
    if (lifted) {
      for (int32_t s = 0; s < 20; ++s) bike_translate(rider_slots[s], 0, 3, 0);
      ScenePictures::picture((file + "_lifted").c_str(), eye, target);
      for (int32_t s = 0; s < 20; ++s) bike_translate(rider_slots[s], 0, -3, 0);
    }
    render_stats = {};
    const std::vector<uint8_t> gathered = ScenePictures::picture(file.c_str(), eye, target);
    const int32_t triangles = render_stats.model_triangles;
    const scene_passes_record saved = scene_passes;
    scene_passes.riders = riders_one_by_one;
    render_stats = {};
    const std::vector<uint8_t> single = ScenePictures::picture((file + "_one_by_one").c_str(), eye, target);
    scene_passes = saved;
    EXPECT_EQ(render_stats.model_triangles, triangles) << shine;
    int differ = 0, far_off = 0;
    for (size_t i = 0; i < gathered.size(); i += 3) {
      int most = 0;
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(gathered[i + c]) - int(single[i + c])));
      differ += most > 0;
      far_off += most > 24;
    }
    const int riders = ScenePictures::rider_pixels(gathered, eye, target);
    EXPECT_GT(riders, 40000) << shine;
    EXPECT_LT(differ, riders / 10) << shine << ": of " << riders << " rider pixels";
    EXPECT_LT(far_off, riders / (shine ? 20 : 200)) << shine << ": of " << riders << " rider pixels";
  }
  reflections_enabled = saved_reflections;
  lod_scale = saved_scale;
}


TEST_F(ScenePictures, RidersGatheredDrawAsOneByOne) { riders_gathered_as_one_by_one("scene_grid_gathered"); }

TEST_F(ScenePictures, RidersGatheredAfterTheyMovedDrawWhereTheyStandNow) {
  riders_gathered_as_one_by_one("scene_grid_after_lift", true);
}

// The frame poses its riders on the workers while the ground draws. Their pass, given riders other than those posed
// ahead, must pose its own; riders posed ahead and never drawn must not linger into the next frame.
void riders_drawn_alone(bike_record* const* bikes, const int32_t* modes, int32_t count, const float* camera) {
  riders_draw(bikes, modes, count, camera);
}
void riders_ahead_one_fewer(bike_record* const* bikes, const int32_t* modes, int32_t count, const float* camera) {
  riders_pose_ahead(bikes, modes, count - 1, camera);
  riders_draw(bikes, modes, count, camera);
}
void riders_ahead_from_elsewhere(bike_record* const* bikes, const int32_t* modes, int32_t count, const float* camera) {
  const float elsewhere[3] = {camera[0] + 40, camera[1], camera[2]};
  riders_pose_ahead(bikes, modes, count, elsewhere);
  riders_draw(bikes, modes, count, camera);
}
void riders_ahead_then_other_modes(bike_record* const* bikes, const int32_t* modes, int32_t count,
                                   const float* camera) {
  std::vector<int32_t> hidden(modes, modes + count);
  for (int32_t& m : hidden) m = BIKE_DRAW_FIRST_PERSON_HIDDEN;
  riders_pose_ahead(bikes, hidden.data(), count, camera);
  riders_draw(bikes, modes, count, camera);
}
void riders_ahead_not_drawn(bike_record* const* bikes, const int32_t* modes, int32_t count, const float* camera) {
  riders_pose_ahead(bikes, modes, count, camera);
}

TEST_F(ScenePictures, RidersPosedAheadDrawAsPosedInTheirPass) {
  vec3 centre = {0, 0, 0};
  for (int32_t s = 0; s < 20; ++s) centre = centre + frame_position(s) * (1.0f / 20);
  vec3 ahead = vec3_normalize({forward(0).x, 0, forward(0).z});
  const vec3 eye = centre - ahead * 16.0f + vec3{0, 6, 0}, target = centre + ahead * 10.0f;
  picture("scene_grid_posed_ahead", eye, target);  // the ground's textures settle in the first frame
  render_stats = {};
  const std::vector<uint8_t> posed_ahead = picture("scene_grid_posed_ahead", eye, target);
  const int32_t triangles = render_stats.model_triangles;
  const int riders = rider_pixels(posed_ahead, eye, target);
  EXPECT_GT(riders, 40000);
  const scene_passes_record saved = scene_passes;
  // far: pixels allowed more than a colour step off. Posing a rider puts his body back through the physics
  // library's rotation, which rounds: posed twice in a frame, a hand on the bars may cover a few pixels more or
  // less of them. Without its own posing the pass would draw riders missing, hidden or at other detail levels.
  struct {
    const char* name;
    void (*riders)(bike_record* const*, const int32_t*, int32_t, const float*);
    int far;
  } cases[] = {{"again", riders_draw, 0},
               {"alone", riders_drawn_alone, 0},
               {"ahead one fewer", riders_ahead_one_fewer, riders / 50},
               {"ahead from elsewhere", riders_ahead_from_elsewhere, riders / 50},
               {"ahead with other modes", riders_ahead_then_other_modes, riders / 50},
               {"ahead not drawn", riders_ahead_not_drawn, riders / 50}};
  for (const auto& c : cases) {
    scene_passes.riders = c.riders;
    render_stats = {};
    std::vector<uint8_t> drawn = picture("scene_grid_posed_in_pass", eye, target);
    scene_passes = saved;
    if (c.riders == riders_ahead_not_drawn) {
      // Nothing of the riders in that frame; the next ones draw them where they stand now.
      EXPECT_LT(render_stats.model_triangles, triangles);
      for (int32_t s = 0; s < 20; ++s) bike_translate(rider_slots[s], 0, 3, 0);
      picture("scene_grid_posed_in_pass", eye, target);
      for (int32_t s = 0; s < 20; ++s) bike_translate(rider_slots[s], 0, -3, 0);
      render_stats = {};
      drawn = picture("scene_grid_posed_in_pass", eye, target);
    }
    EXPECT_EQ(render_stats.model_triangles, triangles) << c.name;
    int far_off = 0;
    for (size_t i = 0; i < drawn.size(); i += 3) {
      int most = 0;
      for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(int(drawn[i + k]) - int(posed_ahead[i + k])));
      far_off += most > 24;
    }
    EXPECT_LE(far_off, c.far) << c.name << ": of " << riders << " rider pixels";
  }
}

// Run by the next test in a process whose driver offers no shader extensions.
TEST_F(ScenePictures, DISABLED_StartThroughTheFixedFunction) {
  EXPECT_EQ(shaders_in_use, 0);
  EXPECT_EQ(gl_caps.has_fragment_shader, 0);
  start_grid("scene_start_grid_fixed");
  riders_gathered_as_one_by_one("scene_grid_gathered_fixed");
}

TEST_F(ScenePictures, TheFixedFunctionDrawsTheScene) {
  EXPECT_EQ(run_test_in_fresh_process("ScenePictures.DISABLED_StartThroughTheFixedFunction",
                                      {"MESA_EXTENSION_OVERRIDE=-GL_ARB_fragment_shader -GL_ARB_vertex_shader "
                                       "-GL_ARB_shader_objects",
                                       "TARVEX_SCENE_FIXED_FUNCTION=1"}),
            0);
}

TEST_F(ScenePictures, RiderInMotionFromTheSide) {
  only_one alone(0);
  bike_record* b = rider_slots[0];
  vec3 v = forward(0) * 35.0f;
  for (int i = 0; i < BIKE_BODY_COUNT; ++i) dBodySetLinearVel(bike_body(b, i), v.x, v.y, v.z);
  b->throttle = 0.6f;
  b->foot_blend = 0;
  vec3 p = frame_position(0), eye = p + right(0) * 9.0f + vec3{0, 1.5f, 0}, target = p + vec3{0, 1.2f, 0};
  std::vector<uint8_t> pixels = picture("scene_rider_side", eye, target);
  EXPECT_GT(rider_pixels(pixels, eye, target), 20000);
}

TEST_F(ScenePictures, RiderStoppedWithAFootDown) {
  only_one alone(0);
  bike_record* b = rider_slots[0];
  // Leaning a little to the right at a standstill: the right foot on the ground.
  vec3 p = frame_position(0);
  place(b, p, heading_of(0), -0.25f);
  b->foot_blend = 1;
  float feet[2][3];
  rider_foot_targets(b, feet[0], nullptr, feet[1], nullptr);
  const float ground = terrain_height_at(current_terrain, feet[1][0], feet[1][2]);
  EXPECT_NEAR(feet[1][1], ground + 0.125f, 1e-3f);
  EXPECT_GT(feet[0][1], ground + 0.5f) << "the left foot stays on its peg";
  vec3 eye = p + forward(0) * 8.0f + right(0) * 6.0f + vec3{0, 1.0f, 0}, target = p + vec3{0, 0.4f, 0};
  std::vector<uint8_t> pixels = picture("scene_rider_dab", eye, target);
  EXPECT_GT(rider_pixels(pixels, eye, target), 20000);
}

TEST_F(ScenePictures, RoostBehindASpinningRearWheel) {
  ASSERT_EQ(particle_spawn, particle_pool_spawn);
  const int32_t density = roost_frequency;
  roost_frequency = 400;
  sim_tick = race_start_tick;  // the gates are down
  bike_record* b = rider_slots[0];
  for (int tick = 0; tick < 90; ++tick) {
    bike_set_throttle(b, 1);
    bike_set_clutch(b, 1);
    bike_set_front_brake(b, 1);
    race_step();
  }
  roost_frequency = density;
  EXPECT_GT(particle_pool_live_count(), 20);
  only_one alone(0);
  vec3 p = frame_position(0);
  vec3 eye = p - forward(0) * 10.0f + right(0) * 5.0f + vec3{0, 3, 0}, target = p - forward(0) * 3.0f;
  std::vector<uint8_t> pixels = picture("scene_roost", eye, target);
  EXPECT_GT(render_stats.billboards, 20);
  EXPECT_GT(rider_pixels(pixels, eye, target), 10000);
}

TEST_F(ScenePictures, AGhostRider) {
  only_one alone(0);
  // The rider of slot 1 replayed beside the player, 7.5 ft away with the default fade distance of 10: half
  // see-through.
  rider_slots[1] = alone.kept[1];
  rider_control[1] = CONTROL_REPLAYED;
  bike_record* g = rider_slots[1];
  vec3 p = frame_position(0), side = right(0);
  place(g, p + side * 7.5f, heading_of(0), 0);
  float alpha[MAX_RIDERS];
  scene_rider_alphas(alpha, 10);
  EXPECT_NEAR(alpha[1], 0.5f, 0.02f);
  vec3 eye = p - forward(0) * 14.0f + side * 3.75f + vec3{0, 3, 0}, target = p + side * 3.75f + vec3{0, 1, 0};
  std::vector<uint8_t> pixels = picture("scene_ghost", eye, target);
  EXPECT_GT(rider_pixels(pixels, eye, target), 10000);
  // The ghost lets the ground through: drawn opaque it changes the picture.
  rider_control[1] = CONTROL_ROBOT;
  std::vector<uint8_t> opaque = picture("scene_ghost_opaque", eye, target);
  int changed = 0;
  for (size_t i = 0; i < pixels.size(); ++i) changed += pixels[i] != opaque[i];
  EXPECT_GT(changed, 3000);
}

void no_ground(terrain_record*) {}
void no_riders(bike_record* const*, const int32_t*, int32_t, const float*) {}
void no_statues(const float*) {}
void no_billboards(const float*, const float*, int32_t) {}
void no_flares(const float*, const float*) {}

// Looking at an edge of the sky box, where two faces meet in the middle column: the clouds run on across it, so the
// step from one column to the next there is no larger than beside it.
TEST_F(ScenePictures, TheSkyBoxFacesMeetWithoutASeam) {
  const scene_passes_record saved = scene_passes;
  scene_passes.terrain = no_ground, scene_passes.riders = no_riders, scene_passes.statues = no_statues;
  scene_passes.billboards = no_billboards, scene_passes.flares = no_flares;
  const vec3 eye = {0, 0, 0};
  // Each of the four upright edges, seen a little from above the horizon.
  const vec3 corners[4] = {{1, 0.4f, -1}, {1, 0.4f, 1}, {-1, 0.4f, 1}, {-1, 0.4f, -1}};
  for (int k = 0; k < 4; ++k) {
    const std::vector<uint8_t> sky = picture(("scene_sky_edge" + std::to_string(k)).c_str(), eye, corners[k]);
    // Summed over the rows of the upper half: the step between two columns.
    auto step = [&](int column) {
      int64_t sum = 0;
      for (int row = SCENE_TEST_HEIGHT / 2 + 10; row < SCENE_TEST_HEIGHT; ++row)  // bottom row first: upper half
        for (int c = 0; c < 3; ++c) {
          const size_t at = (size_t(row) * SCENE_TEST_WIDTH + size_t(column)) * 3 + size_t(c);
          sum += std::abs(int(sky[at]) - int(sky[at + 3]));
        }
      return sum;
    };
    const int middle = SCENE_TEST_WIDTH / 2 - 1;
    int64_t beside = 0;
    for (int offset : {-40, -30, -20, -10, 10, 20, 30, 40}) beside += step(middle + offset);
    const int64_t seam = std::max(step(middle - 1), std::max(step(middle), step(middle + 1)));
    EXPECT_LT(seam, 2 * beside / 8 + 200) << "edge " << k << ": beside " << beside / 8;
  }
  scene_passes = saved;
}

TEST_F(ScenePictures, LearnedLinesShowAsWhiteStripsFadingWithDistance) {
  const vec3 p = frame_position(0), ahead = vec3_normalize({forward(0).x, 0, forward(0).z});
  only_one nobody(-1);
  // One section of learned lines: a strip 7 to 14 ft ahead of the camera and one 60 to 80 ft ahead.
  const int32_t saved_first = first_lap_sections, saved_normal = normal_lap_sections, saved_verbose = verbose_level;
  line_slot* const saved_store = line_store;
  std::vector<line_slot> store(LINE_SLOTS);
  const vec3 eye = p + vec3{0, 10, 0}, target = p + ahead * 20.0f;
  auto strip = [&](float from, float to) {
    std::vector<line_point> points;
    for (int i = 0; i <= 20; ++i) {
      vec3 q = p + ahead * (from + (to - from) * float(i) / 20);
      points.push_back({q.x, terrain_height_at(current_terrain, q.x, q.z) + 0.5f, q.z, 30.0f, 0.0f});
    }
    return points;
  };
  std::vector<line_point> near_points = strip(7, 14), far_points = strip(60, 80);
  first_lap_sections = 1, normal_lap_sections = 0, line_store = store.data();
  verbose_level = 0;
  const std::vector<uint8_t> plain = picture("scene_no_lines", eye, target);
  verbose_level = 2;
  // The largest brightening over the picture without lines, and how many pixels changed.
  auto drawn = [&](const char* name, std::vector<line_point>& points, int* changed) {
    store[3].points = points.data();
    store[3].point_count = int32_t(points.size());
    const std::vector<uint8_t> lines = picture(name, eye, target);
    int brightest = 0;
    *changed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == plain[i]) continue;
      ++*changed;
      brightest = std::max(brightest, lines[i] - plain[i]);
    }
    return brightest;
  };
  int near_changed = 0, far_changed = 0;
  const int near_step = drawn("scene_learned_line_near", near_points, &near_changed);
  const int far_step = drawn("scene_learned_line_far", far_points, &far_changed);
  first_lap_sections = saved_first, normal_lap_sections = saved_normal, line_store = saved_store;
  verbose_level = saved_verbose;
  EXPECT_GT(near_changed, 100);
  EXPECT_GT(far_changed, 30) << "a far line still shows, faintly";
  EXPECT_GT(near_step, 100) << "a near line is nearly opaque white";
  EXPECT_LT(far_step, 40) << "a far line is drawn at the least alpha";
}

}  // namespace
