// Exact blocks through the readback driver at 88320 Hz and 690 frames: silence, levels from volume and pan, the
// voice budget, resampling positions, changes at midpoint crossings and the end of a sound.
#include <gtest/gtest.h>

#include <vector>

#include "platform/quav_audio.h"
#include "platform/quav_readback.h"
#include "audio_support.h"

namespace {

constexpr int32_t RATE = 88320;
constexpr int32_t FRAMES = 690;

int table_entry(int m, int v) {
  int d = m - 128;
  if (d > 0) return (d - 1) * v / 32;
  if (d < 0) return -((-d - 1) * v / 32);
  return 0;
}

struct frame {
  int left, right;
};

// Opens the readback driver in this (child) process and reads blocks as frames.
struct readback {
  quav_audio_device* device = nullptr;
  readback() {
    set_audio_options("[messagebox:no]");
    device = quav_audio_open_readback(nullptr, RATE, FRAMES);
  }
  ~readback() {
    if (device) quav_audio_close(device);
  }
  std::vector<frame> block() {
    const uint8_t* b = quav_audio_read_back(device);
    std::vector<frame> frames(FRAMES);
    for (int i = 0; i < FRAMES; ++i) frames[i] = {b[2 * i], b[2 * i + 1]};
    return frames;
  }
  quav_sound* sound(const std::vector<uint8_t>& data, int loop) {
    quav_sound* s = quav_sound_create(device, static_cast<int32_t>(data.size()), data.data(), 0);
    quav_sound_set_loop(s, loop);
    return s;
  }
};

// A square wave: runs of ten bytes of 200 and ten of 60.
std::vector<uint8_t> square_wave(size_t bytes) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = (i / 10) % 2 ? 60 : 200;
  return data;
}

}  // namespace

TEST(AudioReadback, SilenceIsEveryByte128AndTheBlockIsTheMixerOutput) {
  run_isolated([] {
    readback r;
    ASSERT_NE(r.device, nullptr);
    EXPECT_EQ(reinterpret_cast<quav_mixer*>(r.device), &quav_readback_mixer);
    EXPECT_EQ(quav_readback_mixer.voice_budget, 16);
    EXPECT_EQ(quav_audio_update(r.device), 1);
    for (int n = 0; n < 3; ++n) {
      const uint8_t* b = quav_audio_read_back(r.device);
      ASSERT_NE(b, nullptr);
      for (int i = 0; i < 2 * FRAMES; ++i) ASSERT_EQ(b[i], 0x80) << i;
    }
  });
}

TEST(AudioReadback, OpenRefusesFormatsWithoutFrames) {
  run_isolated([] {
    set_audio_options("[messagebox:no]");
    EXPECT_EQ(quav_audio_open_readback(nullptr, 0, FRAMES), nullptr);
    EXPECT_EQ(quav_audio_open_readback(nullptr, RATE, 0), nullptr);
    EXPECT_EQ(quav_audio_current_driver(), nullptr);
  });
}

TEST(AudioReadback, VolumeAndPanPickTableRowsPerSide) {
  run_isolated([] {
    readback r;
    std::vector<uint8_t> ramp(4096);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    struct level_case {
      int32_t volume, pan, left, right;
    } cases[] = {
        {32767, 0, 15, 15},      {32767, -32768, 31, 0}, {32767, 32767, 0, 31}, {16384, 0, 7, 8},
        {32767, 16000, 8, 23},   {20000, -9000, 12, 7},  {0, 0, 0, 0},          {40000, -40000, 31, 0},
    };
    for (const level_case& c : cases) {
      quav_sound* s = r.sound(ramp, 0);
      quav_sound_set_volume(s, c.volume);
      quav_sound_set_pan(s, c.pan);
      quav_sound_play(s);
      std::vector<frame> out = r.block();
      for (int i = 0; i < FRAMES; ++i) {
        ASSERT_EQ(out[i].left, 128 + table_entry(ramp[i], c.left)) << c.volume << "/" << c.pan << " frame " << i;
        ASSERT_EQ(out[i].right, 128 + table_entry(ramp[i], c.right)) << c.volume << "/" << c.pan << " frame " << i;
      }
      quav_sound_free(s);
    }
  });
}

TEST(AudioReadback, SeventeenCentredVoicesLeaveOnlyTheNewestEightSounding) {
  run_isolated([] {
    readback r;
    // The nine oldest add 1 a side at level 15, the eight newest 3: the budget of 16 nodes covers the newest eight.
    std::vector<quav_sound*> voices;
    for (int k = 0; k < 17; ++k) {
      voices.push_back(r.sound(std::vector<uint8_t>(4096, k < 9 ? 133 : 137), 1));
      quav_sound_play(voices.back());
    }
    ASSERT_EQ(table_entry(133, 15), 1);
    ASSERT_EQ(table_entry(137, 15), 3);
    for (int n = 0; n < 2; ++n) {
      std::vector<frame> out = r.block();
      for (int i = 0; i < FRAMES; ++i) {
        ASSERT_EQ(out[i].left, 128 + 8 * 3) << i;
        ASSERT_EQ(out[i].right, 128 + 8 * 3) << i;
      }
    }
    // Panning the oldest voice hard left moves its left node to level 31, first in line, and its right node to 0.
    // The budget left over covers voices 16..10 on both sides and voice 9 on the left. Voice 0 was silent, so it
    // sounds at level 31 at once; voice 9 keeps its right channel's old level for a block, since a constant never
    // crosses the midpoint, and falls silent on that side in the next.
    quav_sound_set_pan(voices[0], -32768);
    frame third = r.block()[100];
    EXPECT_EQ(third.left, 128 + table_entry(133, 31) + 7 * 3 + 3);
    EXPECT_EQ(third.right, 128 + 7 * 3 + 3);
    frame fourth = r.block()[100];
    EXPECT_EQ(fourth.left, 128 + table_entry(133, 31) + 7 * 3 + 3);
    EXPECT_EQ(fourth.right, 128 + 7 * 3);
    for (quav_sound* s : voices) quav_sound_free(s);
  });
}

TEST(AudioReadback, ResamplingFollowsTheFixedPointPhase) {
  run_isolated([] {
    readback r;
    std::vector<uint8_t> ramp(32768);
    for (size_t j = 0; j < ramp.size(); ++j) ramp[j] = static_cast<uint8_t>(130 + 2 * (j % 60));
    for (uint32_t rate : {11025u, 44100u, 88320u, 100000u, 200000u, 1000000u}) {
      quav_sound* s = r.sound(ramp, 1);
      quav_sound_set_pan(s, -32768);  // level 31 on the left only
      ASSERT_EQ(quav_sound_set_rate(s, static_cast<int32_t>(rate)), 1);
      quav_sound_play(s);
      const uint64_t step = rate / RATE;
      const uint64_t increment = uint64_t(rate % RATE) * (0x80000000u / RATE) * 2;
      std::vector<uint64_t> index;
      for (int n = 0; n < 2; ++n) {
        std::vector<frame> out = r.block();
        for (int i = 0; i < FRAMES; ++i) {
          uint64_t k = uint64_t(n) * FRAMES + i;
          index.push_back(k * step + (k * increment >> 32));
          ASSERT_EQ(out[i].left, 128 + table_entry(ramp[index.back()], 31)) << rate << " frame " << k;
          ASSERT_EQ(out[i].right, 128) << rate << " frame " << k;
        }
      }
      EXPECT_EQ(quav_sound_position(s), static_cast<int32_t>(2 * FRAMES * step + (2 * FRAMES * increment >> 32)));
      if (rate == 11025) {  // each sample repeats 8 or 9 times (88320 / 11025 = 8.01)
        for (size_t i = 0, run = 1; i + 1 < index.size(); ++i, ++run) {
          if (index[i + 1] == index[i]) continue;
          EXPECT_TRUE(run == 8 || run == 9) << "sample " << index[i] << " ran " << run;
          run = 0;
        }
      }
      quav_sound_free(s);
    }
  });
}

TEST(AudioReadback, StopVolumeChangeAndRestartWaitForTheMidpointCrossing) {
  run_isolated([] {
    readback r;
    std::vector<uint8_t> wave = square_wave(32768);
    const int level15_low = 128 + table_entry(60, 15);

    // After the first block the read position is 690: in a run of 60s that ends at 700.
    enum { STOP, QUIETER, RESTART };
    for (int change : {STOP, QUIETER, RESTART}) {
      quav_sound* s = r.sound(wave, 1);
      quav_sound_play(s);
      std::vector<frame> first = r.block();
      for (int i = 0; i < FRAMES; ++i) ASSERT_EQ(first[i].left, 128 + table_entry(wave[i], 15)) << i;
      if (change == STOP) quav_sound_stop(s);
      if (change == QUIETER) quav_sound_set_volume(s, 16384);  // levels 7 left, 8 right
      if (change == RESTART) quav_sound_play(s);
      std::vector<frame> out = r.block();
      for (int i = 0; i < 10; ++i) {  // the old level up to the crossing
        ASSERT_EQ(out[i].left, level15_low) << change << " frame " << i;
        ASSERT_EQ(out[i].right, level15_low) << change << " frame " << i;
      }
      for (int i = 10; i < FRAMES; ++i) {
        frame want{128, 128};
        if (change == QUIETER) want = {128 + table_entry(wave[690 + i], 7), 128 + table_entry(wave[690 + i], 8)};
        if (change == RESTART) want = {128 + table_entry(wave[i - 10], 15), 128 + table_entry(wave[i - 10], 15)};
        ASSERT_EQ(out[i].left, want.left) << change << " frame " << i;
        ASSERT_EQ(out[i].right, want.right) << change << " frame " << i;
      }
      if (change == STOP) {
        EXPECT_EQ(quav_sound_position(s), 0);
        for (frame f : r.block()) ASSERT_EQ(f.left + f.right, 256);
      }
      if (change == RESTART) {
        EXPECT_EQ(quav_sound_position(s), FRAMES - 10);
      }
      quav_sound_free(s);
    }
  });
}

TEST(AudioReadback, ANonLoopingSoundEndsMidBlockAndIsRemoved) {
  run_isolated([] {
    readback r;
    std::vector<uint8_t> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(140 + i % 100);
    quav_sound* s = r.sound(ramp, 0);
    quav_sound_play(s);
    std::vector<frame> out = r.block();
    // The data-end bound gives length - 1 frames: the last sample is never reached.
    for (int i = 0; i < 299; ++i) ASSERT_EQ(out[i].left, 128 + table_entry(ramp[i], 15)) << i;
    for (int i = 299; i < FRAMES; ++i) ASSERT_EQ(out[i].left, 128) << i;
    EXPECT_EQ(quav_sound_position(s), 0);
    for (frame f : r.block()) ASSERT_EQ(f.left, 128);
    // Playing it again starts from the first sample.
    quav_sound_play(s);
    EXPECT_EQ(r.block()[0].left, 128 + table_entry(ramp[0], 15));
    quav_sound_free(s);
  });
}

TEST(AudioReadback, ASilentVoiceKeepsItsPlaceInTheData) {
  run_isolated([] {
    readback r;
    quav_sound* quiet = r.sound(std::vector<uint8_t>(1000, 255), 1);
    quav_sound_set_volume(quiet, 0);
    quav_sound_play(quiet);
    for (frame f : r.block()) ASSERT_EQ(f.left + f.right, 256);
    EXPECT_EQ(quav_sound_position(quiet), FRAMES);
    r.block();
    EXPECT_EQ(quav_sound_position(quiet), 2 * FRAMES % 1000);  // wraps with the loop
    quav_sound_set_rate(quiet, RATE / 2);
    r.block();
    EXPECT_EQ(quav_sound_position(quiet), (2 * FRAMES + FRAMES / 2) % 1000);
    quav_sound_free(quiet);
  });
}
