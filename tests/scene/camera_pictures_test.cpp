// Pictures of each view of a race on the stock track "rabbithill", left among the test outputs: first person with
// the low and the high eye, the chase and orbit cameras, a trackside camera following a rider with its overlay,
// a keyframed flight and the free camera.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/math_constants.h"
#include "bike/bike_identity.h"
#include "base/message_line.h"
#include "bike/bike_record.h"
#include "graphics/font.h"
#include "graphics/shader_programs.h"
#include "race/race_start.h"
#include "race/race_state.h"
#include "race/race_step.h"
#include "race/race_timing.h"
#include "scene/cameras.h"
#include "scene/hud.h"
#include "scene/hud_overlay.h"
#include "scene/scene_doors.h"
#include "scene/scene_frame.h"
#include "scene/scene_projection.h"
#include "scene/scene_services.h"
#include "scene_fixture.h"
#include "shell/shell_services.h"
#include "shell/ui.h"
#include "terrain/terrain.h"
#include "track/track_list.h"
#include "track/track_load.h"
#include "track/trackside_cameras.h"

void camera_test_first_person(double height, double angle);

namespace {

const char* FOLDERS[] = {"rabbithill"};
const char* NAMES[] = {"Rabbit Hill"};

// Six robots ridden two seconds past the gate drop; slot 1 is the rider the views follow.
class CameraPictures : public scene_test {
 public:
  static void SetUpTestSuite() {
    if (!scene_test_window()) return;
    shaders_in_use = gl_caps.has_fragment_shader && gl_caps.has_vertex_shader && shaders_init();
    scene_doors_install();
    ui_install();
  }
  static void TearDownTestSuite() {
    if (current_track_name) track_unload();
    current_terrain = nullptr;
  }
  void SetUp() override {
    scene_test::SetUp();
    scene_fonts_load();  // from the stock data folder the fixture names
    ASSERT_NE(font_main.texture, 0u);
    current_terrain = &terrain_instance;
    track_list = {FOLDERS, NAMES, 1, 0};
    int32_t kinds[MAX_RIDERS] = {};
    for (int32_t s = 0; s < 6; ++s) kinds[s] = SLOT_ROBOT;
    race_start(kinds, 0, 0, 0, 3, 0);
    ASSERT_NE(current_track_name, nullptr);
    sim_tick = race_start_tick - 256;
    for (int i = 0; i < 512; ++i) race_step();
    viewed_slot = 1;
    ASSERT_NE(rider_slots[1], nullptr);
  }
  void TearDown() override {
    track_list = {};
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (rider_slots[s]) bike_free(rider_slots[s]), rider_slots[s] = nullptr;
    trackside_camera_index = -1;
    trackside_follow = 0;
    keycam_on = 0;
    scene_test::TearDown();
  }
  static void begin() {
    glViewport(0, 0, SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene_set_projection(SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT, field_of_view);
  }
  // Pixels of the bottom eighth of the frame's middle half, where the name line of a viewed remote rider stands,
  // that differ between two frames (the rows start at the bottom).
  static int32_t name_line_changes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int32_t n = 0;
    for (int y = 0; y < SCENE_TEST_HEIGHT / 8; ++y)
      for (int x = SCENE_TEST_WIDTH / 4; x < 3 * SCENE_TEST_WIDTH / 4; ++x) {
        const size_t i = (size_t(y) * SCENE_TEST_WIDTH + size_t(x)) * 3;
        n += std::abs(a[i] - b[i]) > 40 || std::abs(a[i + 1] - b[i + 1]) > 40 || std::abs(a[i + 2] - b[i + 2]) > 40;
      }
    return n;
  }
  // The share of magenta pixels (nothing drawn there).
  static double unpainted(const std::vector<uint8_t>& p) {
    size_t n = 0;
    for (size_t i = 0; i < p.size(); i += 3) n += p[i] == 255 && p[i + 1] == 0 && p[i + 2] == 255;
    return double(n) / double(p.size() / 3);
  }
};

TEST_F(CameraPictures, FirstPersonLowAndHighEye) {
  for (double h : {0.0, 1.0}) {
    camera_test_first_person(h, h > 0 ? 20 : 0);
    begin();
    camera_first_person_draw(bike_rider_body(rider_slots[1]), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_LT(unpainted(save_frame(h > 0 ? "camera_first_person_high" : "camera_first_person_low")), 0.01);
  }
  camera_test_first_person(0, 0);
}

TEST_F(CameraPictures, ChaseAndOrbitThirdPerson) {
  rider_control[1] = CONTROL_LOCAL;  // the chase camera serves a bike ridden here
  begin();
  camera_third_person_draw(rider_slots[1]);
  EXPECT_LT(unpainted(save_frame("camera_chase")), 0.01);
  rider_control[1] = CONTROL_ROBOT;
  orbit_camera = {PI_F / 2, 6, 14};  // from the bike's side
  begin();
  camera_third_person_draw(rider_slots[1]);
  EXPECT_LT(unpainted(save_frame("camera_orbit")), 0.01);
  orbit_camera = {0, 5, 10};
}

TEST_F(CameraPictures, TracksideFollowingWithTickerKeyframesAndFree) {
  ASSERT_GT(trackside_camera_list.count, 0) << "the stock track has trackside cameras";
  trackside_follow = 1;
  trackside_camera_select(1);
  float ch[9] = {};
  game_clock = 3.0;  // half way through the ticker's second entry
  for (int i = 0; i < 64; ++i) trackside_camera_control(ch);
  begin();
  camera_trackside_draw();
  const std::vector<uint8_t> offline = save_frame("camera_trackside");
  EXPECT_LT(unpainted(offline), 0.01);
  // Online, following a remote rider: his own name under the ticker's view.
  const net_client_record kept = net_client;
  net_client.socket = 9;
  net_client.own_slot = 0;
  net_client.riders[1].name = "Dusty Rhodes";
  begin();
  camera_trackside_draw();
  EXPECT_GT(name_line_changes(save_frame("camera_trackside_online_name"), offline), 100);
  net_client = kept;

  trackside_follow = 0;
  trackside_camera_select(0);
  const float* at = free_camera_position;
  EXPECT_GT(at[1], 0.0f);
  free_camera.yaw = 0.5f, free_camera.pitch = -0.3f;
  begin();
  camera_trackside_draw();
  EXPECT_LT(unpainted(save_frame("camera_free")), 0.01);

  camera_keyframes = {nullptr, 0, 0, int32_t(sizeof(camera_keyframe))};
  dBodyID frame = bike_frame_body(rider_slots[1]);
  const dReal* p = dBodyGetPosition(frame);
  const float from[3] = {float(p[0]) - 40, float(p[1]) + 30, float(p[2]) - 40};
  const float to[3] = {float(p[0]) + 40, float(p[1]) + 15, float(p[2]) - 40};
  camera_keyframe a = camera_keyframe_from_yaw_pitch(from, PI_F / 4, -0.5f, 70, sim_tick - 100);
  camera_keyframe b = camera_keyframe_from_yaw_pitch(to, -PI_F / 4, -0.3f, 50, sim_tick + 100);
  quav_array_append(&camera_keyframes, &a);
  quav_array_append(&camera_keyframes, &b);
  keycam_on = 1;
  begin();
  camera_trackside_draw();
  EXPECT_LT(unpainted(save_frame("camera_keyframed")), 0.01);
  std::free(camera_keyframes.data);
  camera_keyframes = {nullptr, 0, 0, int32_t(sizeof(camera_keyframe))};
}

// The rider HUD over the chase view at two engine speeds and gears, then with the frame leaned past the
// indicator's limit, the results panel of a finished race and the status lines.
TEST_F(CameraPictures, RiderHudAndResults) {
  bike_record* b = rider_slots[1];
  rider_control[1] = CONTROL_LOCAL;
  sim_tick = 128;  // the title at full alpha
  b->engine_speed = 3000 / (60 / (2 * PI));
  b->gear = 0;
  begin();
  camera_third_person_draw(b);
  hud_rider_draw(1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  save_frame("hud_rider_3000rpm_first_gear");

  sim_tick = race_start_tick + 60 * 128;
  b->engine_speed = 12000 / (60 / (2 * PI));
  b->gear = 3;
  dBodyID frame = bike_frame_body(b);
  dMatrix3 roll, turned;
  dRFromAxisAndAngle(roll, 1, 0, 0, 0.5);
  dMultiply0(turned, roll, dBodyGetRotation(frame), 3, 3, 3);
  dBodySetRotation(frame, turned);
  float lean = hud_lean_angle(b);
  if (std::fabs(lean) < 0.7f) {  // rolled the other way: roll twice as far back
    dRFromAxisAndAngle(roll, 1, 0, 0, -1.0);
    dMultiply0(turned, roll, dBodyGetRotation(frame), 3, 3, 3);
    dBodySetRotation(frame, turned);
    lean = hud_lean_angle(b);
  }
  EXPECT_GT(std::fabs(lean), 0.7f) << "past the indicator's limit of pi/5";
  // Every rider finished; slot 3 got a penalty of 2 s for cutting.
  for (int32_t s = 0; s < 6; ++s) rider_slots[s]->finished = 1;
  for (int32_t i = 0; i < 6; ++i) final_results[i] = {i, 4, race_start_tick + 60 * 128 + i * 300};
  final_result_count = 6;
  results_final = 1;
  rider_set_gate_time(rider_slots[3], 3, race_start_tick + 60 * 128 + 3 * 300 - 256);
  rider_slots[3]->gates_passed = 4;
  hud_settings.draw_fps = hud_settings.draw_time = hud_settings.draw_render_stats = 1;
  hud_settings.frame_time_max = 1.0 / 60;
  show_message("a message line");
  render_stats = {};
  render_stats_maxima = {};
  begin();
  camera_third_person_draw(b);
  hud_rider_draw(1);
  hud_results_draw(1);
  EXPECT_EQ(hud_settings.frame_time_max, 0.0) << "the extremes reset by the overlay";
  EXPECT_EQ(hud_settings.frame_time_min, 1.0);
  EXPECT_GT(render_stats_maxima.model_triangles, 0);
  EXPECT_GT(render_stats_maxima.ground_polygons, 0) << "the terrain's fans counted";
  EXPECT_EQ(render_stats_maxima.decals, current_terrain->ground_quads_drawn);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  save_frame("hud_results_final_lean_red_12000rpm");
  results_final = 0;
  final_result_count = 0;
}

// The lean indicator alone over a grey frame, for the bike rolled one way, the other and past the red limit: it
// shades only the sector beside the view's centre between the middle row and the line tilted by the lean (left of
// the centre for a positive lean), from half its radius (clear) out to its radius (a quarter dark). In a played
// frame this is the shaded wedge that reaches over the sky and the tree line whenever the ground tilts under the
// bike; nothing else may draw there.
TEST_F(CameraPictures, LeanIndicatorSector) {
  bike_record* b = rider_slots[1];
  dBodyID frame = bike_frame_body(b);
  dMatrix3 riding;
  std::memcpy(riding, dBodyGetRotation(frame), sizeof riding);
  const float side_px = 0.9336100509462797f * SCENE_TEST_HEIGHT / 2;  // the radius: hy is half the frame's height
  const float cx = SCENE_TEST_WIDTH / 2.0f, cy = SCENE_TEST_HEIGHT / 2.0f;
  const float riding_lean = hud_lean_angle(b);  // the robot is in a turn
  const float wanted[3] = {0.3f, -0.3f, 0.8f};
  for (int k = 0; k < 3; ++k) {
    dMatrix3 roll, turned;
    dRFromAxisAndAngle(roll, 0, 0, 1, wanted[k] - riding_lean);  // about the frame's own length
    dMultiply0(turned, riding, roll, 3, 3, 3);
    dBodySetRotation(frame, turned);
    const float lean = hud_lean_angle(b);
    SCOPED_TRACE(testing::Message() << "lean " << lean);
    ASSERT_NEAR(lean, wanted[k], 0.05f);
    begin();
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    hud_overlay_begin();
    glTranslatef(0, 0, -1);
    hud_draw_lean_indicator(b);
    hud_overlay_end();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> p = save_frame("hud_lean_indicator_" + std::to_string(k));
    int32_t shaded = 0, outside = 0, wrong_side = 0;
    for (int y = 0; y < SCENE_TEST_HEIGHT; ++y)
      for (int x = 0; x < SCENE_TEST_WIDTH; ++x) {
        const uint8_t* c = &p[(size_t(y) * SCENE_TEST_WIDTH + size_t(x)) * 3];
        if (std::abs(c[0] - 128) < 3 && std::abs(c[1] - 128) < 3 && std::abs(c[2] - 128) < 3) continue;
        ++shaded;
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy, r = std::hypot(dx, dy);
        const bool in_arc = r > 0.5f * side_px - 2 && r < side_px + 2 && dy > -2 &&
                            std::atan2(dy, std::fabs(dx)) < std::fabs(lean) + 0.02f;
        outside += !in_arc;
        wrong_side += lean > 0 ? dx > 2 : dx < -2;
      }
    EXPECT_EQ(outside, 0) << "shaded pixels beyond the arc";
    EXPECT_EQ(wrong_side, 0);
    const float area = std::fabs(lean) / 2 * (side_px * side_px - side_px * side_px / 4);
    EXPECT_GT(shaded, int32_t(area / 2)) << "the arc drawn";
    // Near the rim, halfway up the wedge: nearly a quarter of the way from grey to the indicator's colour.
    const float a = std::fabs(lean) / 2, rim = 0.95f * side_px;
    const int x = int(cx + (lean > 0 ? -1 : 1) * rim * std::cos(a)), y = int(cy + rim * std::sin(a));
    const uint8_t* c = &p[(size_t(y) * SCENE_TEST_WIDTH + size_t(x)) * 3];
    const bool red = std::fabs(lean) > PI_F / 5;
    EXPECT_NEAR(c[0], red ? 156 : 99, 8);
    EXPECT_NEAR(c[1], 99, 8);
    EXPECT_NEAR(c[2], 99, 8);
  }
  dBodySetRotation(frame, riding);
}

// "--print-orientation": the first-person view prints one line a frame with the game time, the eye and the body's
// first and third axes, the same for either eye angle (the tilt comes after), and nothing without the option.
TEST_F(CameraPictures, PrintOrientationLines) {
  dBodyID body = bike_rider_body(rider_slots[1]);
  const dReal* r = dBodyGetRotation(body);
  struct Case {
    double height, angle;
  };
  for (const Case c : {Case{0, 0}, Case{0, 30}, Case{1, 0}, Case{0.5, 40}}) {
    SCOPED_TRACE("height " + std::to_string(c.height) + " angle " + std::to_string(c.angle));
    camera_test_first_person(c.height, c.angle);
    camera_print_orientation = 1;
    begin();
    testing::internal::CaptureStdout();
    camera_first_person_draw(body, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    camera_print_orientation = 0;
    double t, p[3], x[3], z[3];
    char end = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "t=%lf p0=%lf p1=%lf p2=%lf x0=%lf x1=%lf x2=%lf z0=%lf z1=%lf z2=%lf%c", &t,
                          &p[0], &p[1], &p[2], &x[0], &x[1], &x[2], &z[0], &z[1], &z[2], &end),
              11)
        << out;
    EXPECT_EQ(end, '\n');
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_DOUBLE_EQ(t, sim_tick / 128.0);
    const float h = float(c.height);
    dVector3 eye;
    dBodyGetRelPointPos(body, 0, FIRST_PERSON_LOW[1] + (FIRST_PERSON_HIGH[1] - FIRST_PERSON_LOW[1]) * h,
                        FIRST_PERSON_LOW[2] + (FIRST_PERSON_HIGH[2] - FIRST_PERSON_LOW[2]) * h, eye);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(p[i], eye[i], 1e-4) << i;
      EXPECT_NEAR(x[i], r[4 * i], 1e-6) << i;      // the first column: the body's right
      EXPECT_NEAR(z[i], r[4 * i + 2], 1e-6) << i;  // the third: its back
    }
  }
  begin();
  testing::internal::CaptureStdout();
  camera_first_person_draw(body, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  camera_test_first_person(0, 0);
}

// The HUD of a rider about to be lapped: two riders a lap ahead, the one 2.5 s behind the viewed rider's last gate
// named in the blue strip, the one 3.5 s behind not; online, the viewed remote rider's name line; the needle at
// 0, 8000 and 16000 rpm in the first, sixth and a middle gear.
TEST_F(CameraPictures, BlueFlagStripOnlineNameAndNeedle) {
  const int32_t f = first_lap_steps, n = normal_lap_steps;
  ASSERT_GT(n, 0);
  const int32_t gv = f + 5, tv = race_start_tick + 40 * 128;
  auto give_ticks = [](bike_record* b, int32_t steps, int32_t last) {
    for (int32_t k = 0; k < steps; ++k) rider_set_gate_time(b, k, last - (steps - 1 - k) * 64);
    b->gates_passed = steps;
  };
  give_ticks(rider_slots[1], gv, tv);
  give_ticks(rider_slots[2], gv + n, tv + 320);  // through the viewed rider's last gate 2.5 s after him
  give_ticks(rider_slots[3], gv + n, tv + 448);  // 3.5 s after: not listed
  for (int32_t s : {0, 4, 5}) rider_truncate_gates(rider_slots[s], 0);
  sim_tick = tv + 400;
  race_update_results();
  ASSERT_EQ(race_results[2].slot, 1);
  char text[1024];
  hud_blue_flag_text(2, text, sizeof text);
  const std::string listed = std::string(" ") + bike_rider_number(rider_slots[2]) + " (2.5) ";
  EXPECT_EQ(std::string(text), listed);
  rider_control[1] = CONTROL_LOCAL;
  begin();
  camera_third_person_draw(rider_slots[1]);
  hud_rider_draw(1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  save_frame("hud_blue_flag_strip");

  // Online, watching slot 1 from slot 0: the name the server gave that rider on the line near the bottom; none
  // while his name is unknown, as offline.
  rider_control[1] = CONTROL_REPLAYED;
  begin();
  camera_third_person_draw(rider_slots[1]);
  hud_rider_draw(1);
  const std::vector<uint8_t> offline = save_frame("hud_offline_no_name_line");
  const net_client_record kept = net_client;
  net_client.socket = 9;
  net_client.own_slot = 0;
  net_client.riders[1].name = "Dusty Rhodes";
  begin();
  camera_third_person_draw(rider_slots[1]);
  hud_rider_draw(1);
  EXPECT_GT(name_line_changes(save_frame("hud_online_name_line"), offline), 100);
  net_client.riders[1].name = nullptr;
  begin();
  camera_third_person_draw(rider_slots[1]);
  hud_rider_draw(1);
  EXPECT_EQ(name_line_changes(save_frame("hud_online_name_unknown"), offline), 0) << "no line without a name";
  net_client = kept;

  struct Needle {
    float rpm;
    int32_t gear;
    const char* name;
  };
  for (const Needle c : {Needle{0, 0, "hud_needle_0rpm"}, Needle{8000, 5, "hud_needle_8000rpm"},
                         Needle{16000, 2, "hud_needle_16000rpm"}}) {
    rider_slots[1]->engine_speed = c.rpm / (60 / (2 * PI_F));
    rider_slots[1]->gear = c.gear;
    begin();
    camera_third_person_draw(rider_slots[1]);
    hud_rider_draw(1);
    save_frame(c.name);
  }
}

}  // namespace
