// The audio front end: which driver the options pick, one device at a time, reopening, and calls without a device.
#include <gtest/gtest.h>

#include <vector>

#include "audio_support.h"
#include "platform/quav_audio.h"
#include "platform/quav_dsound.h"
#include "platform/quav_readback.h"
#include "platform/quav_waveout.h"

// DirectSound is preferred and waveOut takes over only when it is switched off; turning waveOut on
// changes nothing by itself. With both off, the open fails and no driver is current.
TEST(AudioFrontEnd, OptionsPickTheDriver) {
  struct pick_case {
    const char* options;
    const quav_audio_driver* driver;
  } cases[] = {
      {"[messagebox:no]", &quav_dsound_driver},
      {"[messagebox:no][dsnd:off]", &quav_waveout_driver},
      {"[messagebox:no][dsnd:off][waveout:on]", &quav_waveout_driver},
      {"[messagebox:no][waveout:off]", &quav_dsound_driver},
      {"[messagebox:no][dsnd:off][waveout:off]", nullptr},
  };
  for (const pick_case& c : cases) {
    // Each case runs in a process of its own, so the options and driver state of one cannot reach
    // the next.
    run_isolated([&] {
      set_audio_options(c.options);
      quav_audio_device* device = quav_audio_open(nullptr);
      EXPECT_EQ(device != nullptr, c.driver != nullptr) << c.options;
      EXPECT_EQ(quav_audio_current_driver(), c.driver) << c.options;
      if (c.driver == &quav_waveout_driver) {
        // The waveOut device is the driver's single static record, and its address serves as the
        // handle.
        EXPECT_EQ(reinterpret_cast<void*>(device), &quav_waveout);
      }
      if (device) quav_audio_close(device);
      // This holds on both paths: after a close and after an open that found no driver.
      EXPECT_EQ(quav_audio_current_driver(), nullptr);
    });
  }
}

TEST(AudioFrontEnd, WithoutADeviceEveryCallIsHarmless) {
  run_isolated([] {
    set_audio_options("[messagebox:no][dsnd:off][waveout:off]");
    ASSERT_EQ(quav_audio_open(nullptr), nullptr);
    uint8_t byte = 128;
    EXPECT_EQ(quav_sound_create(nullptr, 1, &byte, 0), nullptr);
    EXPECT_EQ(quav_sound_play(nullptr), 0);
    EXPECT_EQ(quav_sound_position(nullptr), 0);
    EXPECT_EQ(quav_sound_write(nullptr, 1, &byte, 0), 0);
    EXPECT_EQ(quav_audio_read_back(nullptr), nullptr);
    // Update is the one call here that answers 1 without a device; the others that return a value
    // give 0 or null.
    EXPECT_EQ(quav_audio_update(nullptr), 1);
    quav_sound_free(nullptr);
    quav_audio_close(nullptr);
  });
}

TEST(AudioFrontEnd, OneDeviceAtATimeAndReopeningAfterClose) {
  // The same sequence runs once with DirectSound and once with waveOut, since the rule of one
  // device belongs to the front end and not to a driver.
  for (const char* options : {"[messagebox:no]", "[messagebox:no][dsnd:off]"}) {
    run_isolated([&] {
      set_audio_options(options);
      std::vector<uint8_t> data(32768, 128);
      quav_audio_device* device = quav_audio_open(nullptr);
      ASSERT_NE(device, nullptr) << options;
      const quav_audio_driver* driver = quav_audio_current_driver();
      // Both ways of opening are refused while a device is open, and a refusal must leave the
      // current driver as it was.
      EXPECT_EQ(quav_audio_open(nullptr), nullptr);
      EXPECT_EQ(quav_audio_open_readback(nullptr, 88320, 690), nullptr);
      EXPECT_EQ(quav_audio_current_driver(), driver);
      // The open device still works; the readback call of a playing driver gives nothing.
      quav_sound* s = quav_sound_create(device, 32768, data.data(), 0);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(quav_sound_set_loop(s, 1), 1);
      EXPECT_EQ(quav_sound_play(s), 1);
      EXPECT_EQ(quav_audio_read_back(device), nullptr);
      quav_sound_free(s);
      quav_audio_close(device);

      // Closing has to clear the front end completely, or this second open would be refused like
      // the one above.
      device = quav_audio_open(nullptr);
      ASSERT_NE(device, nullptr) << options;
      EXPECT_EQ(quav_audio_current_driver(), driver);
      quav_audio_close(device);
      // After the playing driver, the readback driver opens too.
      device = quav_audio_open_readback(nullptr, 88320, 690);
      ASSERT_NE(device, nullptr);
      EXPECT_EQ(quav_audio_current_driver(), &quav_readback_driver);
      quav_audio_close(device);
    });
  }
}
