// The control map: default keys resolved to codes, key events and axis readings summed into the nine channels with
// their scales and inversions, one key driving two controls, and bindings that do not resolve.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/quav_axis.h"
#include "platform/quav_input_device.h"
#include "platform/quav_keys.h"
#include "shell/control_map.h"
#include "shell/settings.h"

namespace {

int32_t fake_raw[4];  // the readings of the fake controller's axes
int32_t fake_read(quav_input_device*, int32_t index) { return fake_raw[index]; }

class ControlMapTest : public ::testing::Test {
 protected:
  control_binding saved_bindings[CONTROL_BINDING_COUNT];
  control_map_row saved_map[CONTROL_MAP_ROWS];
  quav_input_device device{};
  quav_axis axes[4];
  float channels[CONTROL_CHANNEL_COUNT];

  void SetUp() override {
    std::memcpy(saved_bindings, control_bindings, sizeof saved_bindings);
    std::memcpy(saved_map, control_map, sizeof saved_map);
    device.read_axis = fake_read;
    device.axis_count = 4;  // the axis handles below read indices 0..3
    for (int32_t i = 0; i < 4; ++i) axes[i] = quav_axis{&device, i};
    std::memset(fake_raw, 0, sizeof fake_raw);
    control_map_bind(nullptr);
  }
  void TearDown() override {
    std::memcpy(control_bindings, saved_bindings, sizeof saved_bindings);
    std::memcpy(control_map, saved_map, sizeof saved_map);
  }
  int32_t code_of(const char* name) {
    int32_t code = 0;
    EXPECT_EQ(quav_key_lookup(&code, name), 1) << name;
    return code;
  }
  // Binds the rider control to the fake axis index over min..max.
  void bind_axis(int32_t binding, int32_t axis, float min, float max) {
    control_binding& b = control_bindings[binding];
    b.key_name = nullptr;
    b.key_code = 0;
    b.axis_name = "fake axis";
    b.axis = &axes[axis];
    b.axis_min = min;
    b.axis_max = max;
  }
  void sum() { control_map_sum(channels); }
};

TEST_F(ControlMapTest, DefaultKeysResolveToTheirCodes) {
  for (int32_t i = 0; i < CONTROL_BINDING_COUNT; ++i) {
    SCOPED_TRACE(control_bindings[i].label);
    EXPECT_NE(control_bindings[i].key_code, 0);
    EXPECT_EQ(control_bindings[i].key_code, code_of(control_bindings[i].key_name));
  }
}

TEST_F(ControlMapTest, KeysFeedTheirChannelsWithTheirScales) {
  struct key_case {
    const char* held[3];  // key names held down together
    int32_t channel;
    float expected;
  };
  const key_case cases[] = {
      {{"left"}, CHANNEL_STEER, 1},          {{"right"}, CHANNEL_STEER, -1},
      {{"left", "right"}, CHANNEL_STEER, 0},  // opposite rows cancel
      {{"x"}, CHANNEL_THROTTLE, 1},          {{"c"}, CHANNEL_FRONT_BRAKE, 1},
      {{"v"}, CHANNEL_REAR_BRAKE, 1},        {{"up"}, CHANNEL_SHIFT, 1},
      {{"down"}, CHANNEL_SHIFT, -1},         {{"z"}, CHANNEL_CLUTCH, 1},
      {{"right ctrl"}, CHANNEL_SIT_DAB, 1},  {{"b"}, CHANNEL_BACK_UP, 1},
      {{"n"}, CHANNEL_LEAN, -1},             {{"m"}, CHANNEL_LEAN, 1},
      {{"n", "m"}, CHANNEL_LEAN, 0},         {{"pause", "t", "s"}, CHANNEL_STEER, 0},  // command keys feed nothing
  };
  for (const key_case& k : cases) {
    SCOPED_TRACE(k.held[0]);
    for (const char* name : k.held)
      if (name) control_map_key(code_of(name), 1);
    sum();
    for (int32_t c = 0; c < CONTROL_CHANNEL_COUNT; ++c) EXPECT_EQ(channels[c], c == k.channel ? k.expected : 0.0f) << c;
    for (const char* name : k.held)
      if (name) control_map_key(code_of(name), 0);
    sum();
    for (float v : channels) EXPECT_EQ(v, 0.0f);
  }
}

TEST_F(ControlMapTest, AKeyBoundToTwoControlsDrivesBoth) {
  control_bindings[BINDING_FRONT_BRAKE].key_name = "x";
  control_map_bind(nullptr);
  control_map_key(code_of("x"), 1);
  sum();
  EXPECT_EQ(channels[CHANNEL_THROTTLE], 1.0f);
  EXPECT_EQ(channels[CHANNEL_FRONT_BRAKE], 1.0f);
  control_map_key(code_of("c"), 1);  // the old key no longer brakes
  control_map_key(code_of("x"), 0);
  sum();
  EXPECT_EQ(channels[CHANNEL_THROTTLE], 0.0f);
  EXPECT_EQ(channels[CHANNEL_FRONT_BRAKE], 0.0f);
}

TEST_F(ControlMapTest, AxesMapTheirRangeOntoZeroToOne) {
  struct axis_case {
    float min, max;
    int32_t raw;
    float expected;
  };
  const axis_case cases[] = {
      {0, 1, 16384, 0.5f},   {0, 1, 32767, 32767.0f / 32768}, {0, 1, -16384, 0},  // below the range: 0
      {-1, 1, 0, 0.5f},      {-1, 1, -32768, 0},             {-1, 1, 32767, (32767.0f / 32768 + 1) / 2},
      {1, 0, 8192, 0.75f},   {1, 0, 0, 1},                   {1, 0, 32767, 1.0f - 32767.0f / 32768},  // inverted
      {0.5f, 0.5f, 16384, 0}, {0.5f, 0.5f, 32767, 0},         // an empty range gives 0
  };
  for (const axis_case& a : cases) {
    SCOPED_TRACE(testing::Message() << a.min << ".." << a.max << " raw " << a.raw);
    bind_axis(BINDING_THROTTLE, 0, a.min, a.max);
    fake_raw[0] = a.raw;
    sum();
    EXPECT_FLOAT_EQ(channels[CHANNEL_THROTTLE], a.expected);
  }
  // Two axes on one channel with opposite scales: left steers +, right steers -.
  bind_axis(BINDING_LEFT, 1, 0, 1);
  bind_axis(BINDING_RIGHT, 2, 0, 1);
  fake_raw[1] = 8192;
  fake_raw[2] = 24576;
  sum();
  EXPECT_FLOAT_EQ(channels[CHANNEL_STEER], 0.25f - 0.75f);
  for (int32_t i : {BINDING_THROTTLE, BINDING_LEFT, BINDING_RIGHT}) control_bindings[i].axis = nullptr;
}

TEST_F(ControlMapTest, BindingsThatDoNotResolveStayAtRest) {
  control_bindings[BINDING_THROTTLE].key_name = "no such key";
  control_binding& brake = control_bindings[BINDING_FRONT_BRAKE];
  brake.key_name = nullptr;
  brake.axis_name = "Joystick9 axis 0";  // no device: no handle, and the inverted range must not read as full
  brake.axis_min = 1;
  brake.axis_max = 0;
  control_map_bind(nullptr);
  EXPECT_EQ(control_bindings[BINDING_THROTTLE].key_code, 0);
  EXPECT_EQ(brake.axis, nullptr);
  control_map_key(0, 1);
  sum();
  for (float v : channels) EXPECT_EQ(v, 0.0f);
}

}  // namespace
