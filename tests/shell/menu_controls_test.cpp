// The controls screen through the event queue with a virtual game controller attached: bindings captured from a
// key, a mouse button and a stick, each then driving its channel; axes not at rest left out; Esc, space, keys
// without a name; the row texts, the verbose lines, and a picture of the screen.
#include <cstring>

#include "menu_fixture.h"

#include "base/intern.h"
#include "platform/host/host_joystick.h"
#include "platform/quav_axis.h"
#include "platform/quav_input_device.h"
#include "platform/quav_keys.h"
#include "platform/quav_log.h"
#include "shell/binding_capture.h"
#include "shell/config_file.h"
#include "support/log_text.h"

namespace {

#define KEY(name) (menu_keys.name)

constexpr int32_t STICK_AXES = 3;

class MenuControlsTest : public MenuTest {
 protected:
  static inline host_joystick* stick = nullptr;
  control_binding saved[CONTROL_BINDING_COUNT];

  static void SetUpTestSuite() {
    stick = host_joystick_attach_virtual(STICK_AXES, 4);  // before the window, which lists the devices it finds
    MenuTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    MenuTest::TearDownTestSuite();
    host_joystick_detach_virtual(stick);
    stick = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(stick, nullptr) << "no virtual game controller";
    MenuTest::SetUp();
    std::memcpy(saved, control_bindings, sizeof saved);
    for (int32_t i = 0; i < STICK_AXES; ++i) host_joystick_set_virtual_axis(stick, i, 0);
    open(MENU_CONTROLS);
  }
  void TearDown() override {
    if (binding_capture) binding_capture_end();
    for (control_binding& b : control_bindings) quav_axis_close(b.axis);
    std::memcpy(control_bindings, saved, sizeof saved);
    for (control_binding& b : control_bindings) b.axis = nullptr;
    control_map_bind(window);
    MenuTest::TearDown();
  }
  // The stick's axis names as the window lists them.
  std::vector<std::string> axis_names() {
    std::vector<std::string> names;
    for (const char* const* n = quav_axis_names(window); n && *n; ++n) names.push_back(*n);
    return names;
  }
  quav_input_device* stick_device() {
    const std::string first = axis_names().at(0);
    return quav_device_find(window, first.substr(0, first.find(' ')).c_str());
  }
  // Row r of the screen (1..20) from row 0, then Enter.
  void capture_row(int32_t r) {
    keys(repeat(KEY(up), 25));
    keys(repeat(KEY(down), r));
    keys({KEY(enter)});
  }
  std::string row_text(const control_binding& b) {
    char text[1100];
    menu_binding_value_text(&b, text, sizeof text);
    return text;
  }
  // A press held over one frame (no release), or a release.
  void hold(int32_t code, int32_t pressed) {
    double t = frame_loop.clock.last_frame_time + 0.1 / 128;
    int32_t s = int32_t(t);
    quav_window_push_event(window, code, pressed, s, int32_t((t - s) * 1e6));
    frame({});
  }
};

TEST_F(MenuControlsTest, AKeyAMouseButtonAndAStickAreCapturedAndDriveTheirChannels) {
  ASSERT_EQ(axis_names().size(), size_t(STICK_AXES));
  control_binding& throttle = control_bindings[BINDING_THROTTLE];
  control_binding& front = control_bindings[BINDING_FRONT_BRAKE];
  control_binding& left = control_bindings[BINDING_LEFT];

  int32_t q = 0;
  ASSERT_EQ(quav_key_lookup(&q, "q"), 1);
  capture_row(1);  // Throttle
  ASSERT_EQ(binding_capture, &throttle);
  EXPECT_EQ(row_text(throttle), "<<PRESS A KEY>>");
  keys({q});
  EXPECT_EQ(binding_capture, nullptr);
  EXPECT_EQ(current_menu_screen, MENU_CONTROLS);
  EXPECT_STREQ(throttle.key_name, quav_key_name(q));
  EXPECT_EQ(row_text(throttle), quav_key_name(q));

  capture_row(2);  // Front Brake, from the right mouse button
  keys({KEY(cursor_right)});
  EXPECT_EQ(front.key_code, KEY(cursor_right));
  ASSERT_NE(front.key_name, nullptr);

  capture_row(4);  // Left, from the stick pushed left past half travel
  host_joystick_set_virtual_axis(stick, 1, -30000);
  frame({});
  EXPECT_EQ(binding_capture, nullptr);
  EXPECT_EQ(left.key_name, nullptr);
  EXPECT_EQ(left.key_code, 0);
  ASSERT_NE(left.axis_name, nullptr);
  EXPECT_EQ(std::string(left.axis_name), axis_names()[1]);
  EXPECT_FLOAT_EQ(left.axis_min, -0.0625f);
  EXPECT_FLOAT_EQ(left.axis_max, -0.9375f);
  EXPECT_EQ(row_text(left), axis_names()[1] + " (Negative)");

  // The captures are saved in their text forms (the axis name outlives the window's device list).
  EXPECT_EQ(left.axis_name, intern_string(axis_names()[1].c_str()));
  config_write();
  const std::string config = read_whole_file(user + "/Tarvex/config");
  EXPECT_NE(config.find("left_key=(-0.062500,-0.937500)" + axis_names()[1] + "\n"), std::string::npos) << config;
  EXPECT_NE(config.find(std::string("throttle_key=(k)") + quav_key_name(q) + "\n"), std::string::npos);
  EXPECT_NE(config.find(std::string("front_brake_key=(k)") + front.key_name + "\n"), std::string::npos);

  // Out of the menu, each drives its channel.
  keys({KEY(esc)});
  ASSERT_EQ(current_menu_screen, MENU_CLOSED);
  hold(q, 1);
  EXPECT_FLOAT_EQ(frame_loop.channels[CHANNEL_THROTTLE], 1.0f);
  hold(q, 0);
  EXPECT_FLOAT_EQ(frame_loop.channels[CHANNEL_THROTTLE], 0.0f);
  hold(KEY(cursor_right), 1);
  EXPECT_FLOAT_EQ(frame_loop.channels[CHANNEL_FRONT_BRAKE], 1.0f);
  hold(KEY(cursor_right), 0);
  EXPECT_NEAR(frame_loop.channels[CHANNEL_STEER], (-30000 / 32768.0f + 0.0625f) / -0.875f, 1e-5);
  host_joystick_set_virtual_axis(stick, 1, 0);
  frame({});
  EXPECT_FLOAT_EQ(frame_loop.channels[CHANNEL_STEER], 0.0f);
}

TEST_F(MenuControlsTest, AnAxisAtFullTravelIsLeftOutAndALaterMovementIsTaken) {
  const std::string log = scratch_dir("menu_controls_log") + "/log.txt";
  quav_log_reset();
  setenv("QUAV_LOGFILE", log.c_str(), 1);
  const int32_t verbose = verbose_level;
  verbose_level = 1;
  host_joystick_set_virtual_axis(stick, 2, 32767);  // a throttle lever resting fully open
  capture_row(1);
  ASSERT_NE(binding_capture, nullptr);
  frame({});
  EXPECT_NE(binding_capture, nullptr);  // the lever at full travel is not a movement
  host_joystick_set_virtual_axis(stick, 0, 20000);
  frame({});
  EXPECT_EQ(binding_capture, nullptr);
  const control_binding& throttle = control_bindings[BINDING_THROTTLE];
  ASSERT_NE(throttle.axis_name, nullptr);
  EXPECT_EQ(std::string(throttle.axis_name), axis_names()[0]);
  EXPECT_FLOAT_EQ(throttle.axis_min, 0.0625f);
  EXPECT_FLOAT_EQ(throttle.axis_max, 0.9375f);
  EXPECT_EQ(row_text(throttle), axis_names()[0] + " (Positive)");
  verbose_level = verbose;
  quav_log_reset();
  unsetenv("QUAV_LOGFILE");
  const std::string text = replace_log_prefixes(read_whole_file(log), "");
  const std::vector<std::string> names = axis_names();
  const std::string want = "Watching pots\n\t" + names[0] + " Ok\n\t" + names[1] + " Ok\n\t" + names[2] +
                           " Ignored (not centered)\nDone watching pots\n";
  EXPECT_NE(text.find(want), std::string::npos) << text;
}

TEST_F(MenuControlsTest, EscSpaceAndNamelessKeysAndRebindingAnAxisToAKey) {
  control_binding& clutch = control_bindings[BINDING_CLUTCH];
  const char* before = clutch.key_name;
  capture_row(6);  // Clutch
  ASSERT_EQ(binding_capture, &clutch);
  keys({'a'});  // a typed character has no name: the capture goes on
  EXPECT_EQ(binding_capture, &clutch);
  keys({KEY(esc)});
  EXPECT_EQ(binding_capture, nullptr);
  EXPECT_EQ(clutch.key_name, before);
  EXPECT_EQ(current_menu_screen, MENU_CONTROLS);  // Esc ended the capture, not the menu

  keys({32});  // space on a binding row starts nothing
  EXPECT_EQ(binding_capture, nullptr);
  keys(repeat(KEY(down), 30));
  EXPECT_EQ(menu_row, 20);

  // An axis-bound control bound to a key again lets its axis go.
  quav_input_device* device = stick_device();
  ASSERT_NE(device, nullptr);
  const int32_t open_before = device->open_count;
  capture_row(6);
  host_joystick_set_virtual_axis(stick, 0, 32767);
  frame({});
  ASSERT_NE(clutch.axis, nullptr);
  EXPECT_EQ(device->open_count, open_before + 1);  // only the captured axis stays open
  host_joystick_set_virtual_axis(stick, 0, 0);
  capture_row(6);
  int32_t z = 0;
  ASSERT_EQ(quav_key_lookup(&z, "z"), 1);
  keys({z});
  EXPECT_EQ(clutch.axis, nullptr);
  EXPECT_EQ(clutch.axis_name, nullptr);
  EXPECT_EQ(device->open_count, open_before);
  EXPECT_EQ(row_text(clutch), quav_key_name(z));

  // A click inside a row starts a capture there; row 0 goes back.
  frame({});
  const widget_rect r = control_bindings[BINDING_SIT_DAB].rect;
  mouse_position[0] = (r.x0 + r.x1) / 2;
  mouse_position[1] = (r.y0 + r.y1) / 2;
  EXPECT_EQ(menu_row_at(mouse_position[0], mouse_position[1]), 9);
  menu_row = 9;
  menu_keys_blocked = 0;
  menu_key(KEY(cursor_left), 1);
  EXPECT_EQ(binding_capture, &control_bindings[BINDING_SIT_DAB]);
  picture("menu_controls_capturing");
  binding_capture_end();
  keys(repeat(KEY(up), 25));
  keys({KEY(enter)});
  EXPECT_EQ(current_menu_screen, MENU_MAIN);
}

TEST_F(MenuControlsTest, AControllerButtonIsCapturedAndDrivesItsChannelAtOnce) {
  control_binding& rear = control_bindings[BINDING_REAR_BRAKE];
  capture_row(3);  // Rear Brake; the watched axes are read each tick, which also brings the stick's buttons
  ASSERT_EQ(binding_capture, &rear);
  host_joystick_set_virtual_button(stick, 2, 1);
  frame({});
  frame({});
  ASSERT_EQ(binding_capture, nullptr);
  ASSERT_NE(rear.key_name, nullptr);
  const std::string device = axis_names()[0].substr(0, axis_names()[0].find(' '));
  EXPECT_EQ(std::string(rear.key_name), device + " button 2");
  host_joystick_set_virtual_button(stick, 2, 0);
  frame({});
  keys({KEY(esc)});
  ASSERT_EQ(current_menu_screen, MENU_CLOSED);
  // No axis is watched now: the button must reach the channel on its own.
  host_joystick_set_virtual_button(stick, 2, 1);
  frame({});
  frame({});
  EXPECT_FLOAT_EQ(frame_loop.channels[CHANNEL_REAR_BRAKE], 1.0f);
  host_joystick_set_virtual_button(stick, 2, 0);
  frame({});
  frame({});
  EXPECT_FLOAT_EQ(frame_loop.channels[CHANNEL_REAR_BRAKE], 0.0f);
}

TEST_F(MenuControlsTest, UnboundRowsReadNoneAndTheScreenDrawsEveryBinding) {
  control_binding& step = control_bindings[BINDING_STEP];
  step.key_name = nullptr;
  step.axis_name = nullptr;
  EXPECT_EQ(row_text(step), "None");
  picture("menu_controls");
  for (int32_t i = 0; i < CONTROL_BINDING_COUNT; ++i) {
    const widget_rect& r = control_bindings[i].rect;
    EXPECT_GT(r.x1, r.x0) << control_bindings[i].label;
    EXPECT_GT(r.y1, r.y0) << control_bindings[i].label;
  }
}

}  // namespace
