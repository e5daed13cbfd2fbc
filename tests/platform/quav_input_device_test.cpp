// Input devices: a virtual joystick as "Joystick1" with its id, axis names, axes and button events; the mouse as
// a relative device; the device ids; the controllers switched off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/quav_axis.h"
#include "platform/quav_control.h"
#include "platform/quav_control_alias.h"
#include "platform/quav_input_device.h"
#include "platform/quav_options.h"
#include "platform/quav_window.h"
#include "support/fresh_process.h"
#include "support/log_text.h"
#include "support/child_process.h"
#include "window_support.h"

namespace {

// Axis numbers 0 to 3 and button numbers 0 to 5 are therefore valid on the stick made in SetUp;
// the tests probe 4 and 6 as the first numbers past the end.
constexpr int AXES = 4, BUTTONS = 6;

// The id that the sums of a name's characters give, before any clash with another device.
int32_t id_of(const std::string& name) {
  // Characters at even and odd positions are summed apart, so swapping two neighbours changes the
  // id.
  int32_t even = 0, odd = 0;
  for (size_t i = 0; i < name.size(); ++i) (i % 2 ? odd : even) += static_cast<signed char>(name[i]);
  // For "Joystick1" even is 459 and odd is 438, so 438 * 256 + 459 = 112587, and the low 15 bits
  // of that are 14283. Keeping 15 bits leaves the shifted id positive in an int32_t, and the low
  // 16 bits stay free for the button number that is added to form a code.
  return ((odd * 256 + even) & 0x7fff) << 16;
}

// Each test gets its own virtual stick and a window created after it. The stick takes whatever
// index SDL hands out, so tests build names from name and run the "joystick-a" alias checks only
// when index is 0.
class JoystickTest : public testing::Test {
 protected:
  void SetUp() override {
    // Controllers are read only while the game has the focus, which nobody hands out on a bare X server.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // The stick has to be attached before the window is created, because the lookup below expects
    // it among the window's devices straight after creation.
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, AXES, BUTTONS, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    // SDL counts from 0 and the device names from 1, so index 0 gives "Joystick1".
    name = "Joystick" + std::to_string(index + 1);
    window = quav_window_create_common("Tarvex device test", 320, 240, 16);
    ASSERT_NE(window, nullptr);
    device = quav_device_find(window, name.c_str());
    ASSERT_NE(device, nullptr);
    // Events that arrived during creation are thrown away, so that a test compares only what it
    // caused itself.
    take_all(window);
  }
  // This also runs when an assertion in SetUp has failed, so window and stick may still be null
  // here. The window goes first, while the stick it lists is still attached.
  void TearDown() override {
    quav_window_close(window);
    if (stick) SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
  }
  int index = -1;
  // The tests' own handle, through which they set axis and button states; the window's view of the
  // same stick is device.
  SDL_Joystick* stick = nullptr;
  std::string name;
  quav_window* window = nullptr;
  quav_input_device* device = nullptr;
};

}  // namespace

TEST(DeviceIds, ComeFromTheNameAndStepPastTakenOnes) {
  quav_window window{};
  // The literal pins the sum for one name, so a mistake shared by id_of and the real function
  // would still show.
  EXPECT_EQ(quav_device_id(&window, "Joystick1"), 14283 << 16);
  EXPECT_EQ(quav_device_id(&window, "cursor"), id_of("cursor"));
  // The even sum is -1 and the odd sum is 1, which gives 255. With unsigned characters it would be
  // 256 + 255 = 511.
  EXPECT_EQ(quav_device_id(&window, "\xff\x01"), ((256 - 1) & 0x7fff) << 16);  // characters count as signed
  // A name whose sums give 0, and a clash with an existing device, both move on by one.
  EXPECT_EQ(quav_device_id(&window, ""), 1 << 16);
  // The existing device has another name but holds the id wanted, which shows that the id is what
  // must be unique.
  quav_input_device existing{};
  existing.name = "cursor";
  existing.id = id_of("Joystick1");
  window.devices = &existing;
  // One step is 1 << 16, not 1, so the button numbers in the low half are left alone: 14283
  // becomes 14284 in the upper half.
  EXPECT_EQ(quav_device_id(&window, "Joystick1"), id_of("Joystick1") + (1 << 16));
}

TEST_F(JoystickTest, ShowsUpWithItsIdAndAxisNames) {
  EXPECT_EQ(device->id, id_of(name));
  EXPECT_EQ(device->axis_count, AXES);
  EXPECT_EQ(device->button_count, BUTTONS);
  std::vector<std::string> names;
  // The list ends with a null pointer and has no count. Comparing it whole also shows that the
  // cursor adds no names to it.
  for (const char* const* n = quav_axis_names(window); *n; ++n) names.push_back(*n);
  std::vector<std::string> expected;
  for (int j = 0; j < AXES; ++j) expected.push_back(name + " axis " + std::to_string(j));
  EXPECT_EQ(names, expected);
  // The cursor, made last, heads the list.
  EXPECT_STREQ(window->devices->name, "cursor");
}

TEST_F(JoystickTest, AxesReadThroughEitherNameFormAndOpenTheDeviceOnce) {
  SDL_JoystickSetVirtualAxis(stick, 0, 12345);
  SDL_JoystickSetVirtualAxis(stick, 1, -32768);
  // The bracket form and the display form both count axes from 0.
  quav_axis* x = quav_axis_open(window, (name + ".axis[0]").c_str());
  quav_axis* y = quav_axis_open(window, (name + " axis 1").c_str());
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  // The count belongs to the device and rises with each opened axis, so two axes of one stick give
  // 2.
  EXPECT_EQ(device->open_count, 2);
  EXPECT_EQ(quav_axis_read(x), 12345);
  EXPECT_EQ(quav_axis_read(y), -32767);  // the range is symmetric
  // The alias is tied to the first stick, so it reaches this one only when no other controller
  // came before it.
  if (index == 0) {
    quav_axis* aliased = quav_axis_open(window, "joystick-a-x");
    ASSERT_NE(aliased, nullptr);
    EXPECT_EQ(quav_axis_read(aliased), 12345);
    // It must be closed here, or the counts checked below would be one too high.
    quav_axis_close(aliased);
  }
  // These are one past the last axis, a negative number, a missing number and an unknown device.
  // The count of 1 after closing x shows that the failed attempts left nothing open.
  for (const std::string& bad : {name + ".axis[4]", name + ".axis[-1]", name + " axis", std::string("Nobody.axis[0]")})
    EXPECT_EQ(quav_axis_open(window, bad.c_str()), nullptr) << bad;
  quav_axis_close(x);
  EXPECT_EQ(device->open_count, 1);
  quav_axis_close(y);
  EXPECT_EQ(device->open_count, 0);
}

TEST_F(JoystickTest, BoundButtonsGiveEventsAndNamesThatReadBack) {
  int32_t code = 0;
  EXPECT_EQ(device->buttons_in_use, 0);
  // The lookup does more than translate: it takes buttons_in_use from 0 to 1.
  ASSERT_TRUE(quav_control_lookup(window, &code, (name + " button 3").c_str()));
  // A button's code is the device id plus its number from 0, so "button 3" is id + 3.
  EXPECT_EQ(code, device->id + 3);
  EXPECT_EQ(device->buttons_in_use, 1);
  ASSERT_TRUE(quav_control_lookup(window, &code, (name + ".key[5]").c_str()));
  EXPECT_EQ(code, device->id + 5);
  if (index == 0) {
    // The alias counts buttons from 1, so "joystick-a-2" is button number 1.
    ASSERT_TRUE(quav_control_lookup(window, &code, "joystick-a-2"));
    EXPECT_EQ(code, device->id + 1);
  }
  // With six buttons, 6 is the first invalid number. 256 would turn into the valid button 0 if the
  // number were cut to eight bits before the range check.
  for (const std::string& bad : {name + ".key[6]", name + ".key[300]", name + " button 256", name + ".key[-1]"})
    EXPECT_FALSE(quav_control_lookup(window, &code, bad.c_str())) << bad;

  const char* display = quav_control_name(window, device->id + 3);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(std::string(display), name + " button 3");
  ASSERT_TRUE(quav_control_lookup(window, &code, display));
  EXPECT_EQ(code, device->id + 3);

  // A key already queued and the button pressed after it come out in that order, each with its release.
  push_key(window, SDL_SCANCODE_LCTRL, true);
  SDL_JoystickSetVirtualButton(stick, 3, SDL_PRESSED);
  // A virtual button holds just its current state until the joystick is next updated, so the press
  // has to be taken before the release is set, or the change would go unseen.
  std::vector<taken_event> taken = take_all(window);
  SDL_JoystickSetVirtualButton(stick, 3, SDL_RELEASED);
  push_key(window, SDL_SCANCODE_LCTRL, false);
  for (const taken_event& e : take_all(window)) taken.push_back(e);
  // In the second batch the button is let go first, yet the key's release is expected first: the
  // key event is already queued when pumping picks up the stick's new state.
  EXPECT_EQ(taken, (std::vector<taken_event>{{0x101d, 1}, {device->id + 3, 1}, {0x101d, 0}, {device->id + 3, 0}}));
}

TEST(Joystick, EveryKeptButtonHasANameThatReadsBack) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 1, 520, 0);  // more than are kept
  ASSERT_GE(index, 0) << SDL_GetError();
  quav_window* window = quav_window_create_common("Tarvex device test", 320, 240, 16);
  ASSERT_NE(window, nullptr);
  std::string name = "Joystick" + std::to_string(index + 1);
  quav_input_device* device = quav_device_find(window, name.c_str());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->button_count, QUAV_MAX_DEVICE_BUTTONS);
  // 255 and 256 lie on both sides of the eight-bit limit, and 499 is the last button kept.
  for (int button : {0, 255, 256, 300, 499}) {
    const char* display = quav_control_name(window, device->id + button);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(std::string(display), name + " button " + std::to_string(button));
    int32_t code = 0;
    EXPECT_TRUE(quav_control_lookup(window, &code, display)) << display;
    EXPECT_EQ(code, device->id + button);
    EXPECT_TRUE(quav_control_lookup(window, &code, (name + ".key[" + std::to_string(button) + "]").c_str()));
    EXPECT_EQ(code, device->id + button);
  }
  int32_t code = 0;
  // Button 519 exists on the attached stick but lies beyond the kept ones, so its name is refused
  // just like 500.
  for (const std::string& bad : {name + " button 500", name + ".key[519]"})
    EXPECT_FALSE(quav_control_lookup(window, &code, bad.c_str())) << bad;
  quav_window_close(window);
  SDL_JoystickDetachVirtual(index);
}

// Run in a fresh process, with the log going to a file.
TEST_F(JoystickTest, DISABLED_RollCallLog) {}

TEST(Joystick, RollCallAndClosingAreLogged) {
  std::string dir = scratch_dir("joystick_log");
  std::string log = dir + "/log.txt";
  // The fixture's SetUp and TearDown do all the work, so the test run there has an empty body:
  // creating the window writes the roll call and closing it writes the rest.
  ASSERT_EQ(run_test_in_fresh_process("JoystickTest.DISABLED_RollCallLog", {"QUAV_LOGFILE=" + log}), 0);
  std::string text = replace_log_prefixes(read_whole_file(log), "");
  // Each piece is searched for on its own, so other lines may stand between them; the order is
  // checked just once, below.
  for (const char* line : {"DirectInput roll call...\n", "Joystick 1 (", "4 axes, 6 keys\n", "axis 0 is absolute\n",
                           "axis 3 is absolute\n", "Adding axis \"Joystick1 axis 3\"\n", "End of DirectInput roll call\n",
                           "Closing input devices\n", "Killing Joystick1\n", "Window shutdown complete\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- log:\n" << text;
  EXPECT_LT(text.find("End of DirectInput roll call\n"), text.find("Killing Joystick1\n"));
}

// With the option off, the system mouse is a device of its own: relative axes, no axis names, buttons.
TEST(MouseDevice, DISABLED_RelativeAxesAndButtons) {
  // gtest skips a DISABLED_ test unless told otherwise; this one depends on the options that its
  // partner below puts in the environment of a fresh process.
  quav_window* window = quav_window_create_common("Tarvex mouse test", 320, 240, 16);
  ASSERT_NE(window, nullptr);
  quav_input_device* mouse = quav_device_find(window, "Mouse");
  ASSERT_NE(mouse, nullptr);
  for (const char* const* n = quav_axis_names(window); *n; ++n) EXPECT_EQ(std::string(*n).find("Mouse"), std::string::npos);
  quav_axis* x = quav_axis_open(window, "mouse-x");
  quav_axis* y = quav_axis_open(window, "mouse-y");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  // Two motions of (5, -3) before a single pump must add up to (10, -6) rather than leave the last
  // one standing.
  for (int i = 0; i < 2; ++i) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = sdl_id(window);
    e.motion.xrel = 5;
    e.motion.yrel = -3;
    SDL_PushEvent(&e);
  }
  quav_pump_messages(window);
  EXPECT_EQ(quav_axis_read(x), 10);
  EXPECT_EQ(quav_axis_read(y), -6);
  // Reading takes the movement gathered so far and leaves 0 behind.
  EXPECT_EQ(quav_axis_read(x), 0);  // nothing moved since

  int32_t code = 0;
  ASSERT_TRUE(quav_control_lookup(window, &code, "mouse-right"));
  EXPECT_EQ(code, mouse->id + 1);
  take_all(window);
  push_mouse_button(window, SDL_BUTTON_RIGHT, true);
  // One press comes out twice, first with the window's own code for the right button and then with
  // the mouse device's code.
  EXPECT_EQ(take_all(window), (std::vector<taken_event>{{0x2002, 1}, {mouse->id + 1, 1}}));
  quav_axis_close(x);
  quav_axis_close(y);
  quav_window_close(window);
}

TEST(MouseDevice, RelativeAxesAndButtons) {
  EXPECT_EQ(run_test_in_fresh_process("MouseDevice.DISABLED_RelativeAxesAndButtons",
                                      {"QUAV_OPTIONS=[messagebox:no][dinputsticksonly:no]"}),
            0);
}

// With the option "dinput" off there is only the cursor, and the controller aliases are not made.
TEST(ControllersOff, DISABLED_OnlyTheCursor) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  // A controller is attached on purpose, so that its absence from the list is due to the option
  // and not to there being none.
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
  ASSERT_GE(index, 0);
  quav_window* window = quav_window_create_common("Tarvex", 320, 240, 16);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->devices, nullptr);
  EXPECT_STREQ(window->devices->name, "cursor");
  EXPECT_EQ(window->devices->next, nullptr);
  // The list itself is still there and merely empty, so callers can walk it without a null check.
  EXPECT_EQ(quav_axis_names(window)[0], nullptr);
  // A name without an alias comes back unchanged, which is how the missing aliases show; the
  // cursor's alias is still made.
  EXPECT_STREQ(quav_alias_lookup("joystick-a-x"), "joystick-a-x");
  EXPECT_STREQ(quav_alias_lookup("mouse-x"), "mouse-x");
  EXPECT_STREQ(quav_alias_lookup("cursor-x"), "cursor.axis[0]");
  quav_window_close(window);
  SDL_JoystickDetachVirtual(index);
}

TEST(ControllersOff, OnlyTheCursor) {
  EXPECT_EQ(run_test_in_fresh_process("ControllersOff.DISABLED_OnlyTheCursor", {"QUAV_OPTIONS=[messagebox:no][dinput:off]"}), 0);
}
