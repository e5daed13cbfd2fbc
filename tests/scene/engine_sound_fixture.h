// Test helpers for engine sounds: a scratch data folder for descriptions, tables and samples, bikes in the scene
// tests' physics world, and the readback mixer as the audio output.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/message_line.h"
#include "base/stream.h"
#include "bike/bike_record.h"
#include "physics/physics_world.h"
#include "platform/quav_audio.h"
#include "platform/quav_mixer.h"
#include "scene/engine_sound.h"
#include "scene/engine_sound_description.h"
#include "scene/sound_table.h"
#include "scene_fixture.h"
#include "shell/shell_services.h"
#include "support/message_watch.h"
#include "support/scratch_data.h"

// Raw signed 16-bit little-endian samples.
inline std::string s16_bytes(const std::vector<int16_t>& values) {
  std::string bytes;
  for (int16_t v : values) {
    uint16_t u = static_cast<uint16_t>(v);
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// An engine sound record on the heap, zeroed, its sound freed with it.
struct engine_sound_deleter {
  void operator()(engine_sound* es) const {
    quav_sound_free(es->handle);
    delete es;
  }
};
using engine_sound_ptr = std::unique_ptr<engine_sound, engine_sound_deleter>;
inline engine_sound_ptr make_engine_sound() { return engine_sound_ptr(new engine_sound()); }

// The scene tests' window and world with a fresh scratch data folder and an empty message ring; loaded tables and
// samples are dropped after each test so that the next one reads its own files.
class engine_sound_test : public ::testing::Test {
 protected:
  std::string root, data;
  void SetUp() override {
    ASSERT_NE(scene_test_window(), nullptr) << "the scene tests need a display (run them under xvfb-run)";
    scene_physics_setup();
    scratch_data_enter(&root, &data);
    std::memset(&console_ring, 0, sizeof console_ring);
  }
  void TearDown() override {
    sound_tables_free_all();
    dJointGroupEmpty(contact_group);
    scratch_data_leave(root);
  }
  // Writes a data file; name is the "@" name without its "@".
  void put(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(data + name).parent_path());
    std::ofstream out(data + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The set a description text makes of the four-stroke set.
  engine_sound_params described(const std::string& text) {
    put("described.braap", text);
    engine_sound_params p = *engine_sound_builtin_set(ENGINE_SOUND_FOUR_STROKE);
    stream* s = file_open("@described.braap", "rb");
    EXPECT_NE(s, nullptr);
    if (s) {
      engine_sound_read_description(s, &p);
      file_close(s);
    }
    return p;
  }
};

inline scene_bike_ptr make_bike(const char* name = "crf450(2013)") {
  return scene_bike_ptr(bike_create(name, 0, "7", nullptr, nullptr, nullptr, nullptr));
}

// The readback mixer as the program's audio output while it lives: 88320 Hz, 690 frames a block (one tick).
struct readback_output {
  static constexpr int32_t RATE = 88320;
  static constexpr int32_t FRAMES = 690;
  quav_audio_device* device = nullptr;
  readback_output() {
    device = quav_audio_open_readback(nullptr, RATE, FRAMES);
    audio_device = device;
  }
  ~readback_output() {
    audio_device = nullptr;
    if (device) quav_audio_close(device);
  }
  const uint8_t* block() { return quav_audio_read_back(device); }
};

// The mixer's record of a sound, to read its data, rate, volume and pan back.
inline quav_mixer_voice* voice_of(quav_sound* s) { return reinterpret_cast<quav_mixer_voice*>(s); }
