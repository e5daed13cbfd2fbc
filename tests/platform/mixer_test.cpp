// The software mixer on its own: the volume table, levels, budget, output formats, resampling at creation, writes,
// duplicates and voices the stepping could not advance.
#include <gtest/gtest.h>

#include <vector>

#include "platform/quav_mixer.h"

namespace {

// What sample byte m adds at level v, from the closed form.
int table_entry(int m, int v) {
  int d = m - 128;
  if (d > 0) return (d - 1) * v / 32;
  if (d < 0) return -((-d - 1) * v / 32);
  return 0;
}

// A mixer record with its own storage.
struct test_mixer {
  std::vector<int32_t> left, right;
  std::vector<uint8_t> out8;
  std::vector<int16_t> out16;
  quav_mixer m{};

  test_mixer(int32_t rate, int32_t frames, int stereo, int sixteen_bit, int32_t budget)
      : left(frames), right(frames), out8(2 * frames), out16(2 * frames) {
    m.left = left.data();
    m.right = stereo ? right.data() : nullptr;
    m.voice_budget = budget;
    m.stereo = stereo;
    m.rate = rate;
    m.block_frames = frames;
    m.sixteen_bit = sixteen_bit;
    m.output = sixteen_bit ? static_cast<void*>(out16.data()) : out8.data();
  }
  void mix() { quav_mix_block(&m); }
};

quav_mixer_voice* voice(quav_sound* s) { return reinterpret_cast<quav_mixer_voice*>(s); }

quav_sound* looping_constant(test_mixer& t, uint8_t value, int32_t bytes = 4096) {
  std::vector<uint8_t> data(bytes, value);
  quav_sound* s = quav_mixer_sound_create(&t.m, bytes, data.data(), 0);
  quav_mixer_sound_set_loop(s, 1);
  quav_mixer_sound_play(s);
  return s;
}

}  // namespace

TEST(Mixer, TableRowsFollowTheClosedFormAtEveryLevel) {
  for (int v = 1; v <= 31; ++v) {
    const int8_t* row = quav_mixer_table_row(v);
    ASSERT_NE(row, nullptr);
    for (int m = 0; m < 256; ++m) ASSERT_EQ(row[m], table_entry(m, v)) << "level " << v << " byte " << m;
    EXPECT_EQ(row[127], 0);
    EXPECT_EQ(row[128], 0);
    EXPECT_EQ(row[129], 0);
  }
  EXPECT_EQ(quav_mixer_table_row(31)[255], 122);
  EXPECT_EQ(quav_mixer_table_row(31)[0], -123);
  EXPECT_EQ(quav_mixer_table_row(0), nullptr);
  EXPECT_EQ(quav_mixer_table_row(32), nullptr);
}

TEST(Mixer, EightFullVoicesClampInBothOutputFormats) {
  // Mono voices sound at full level on the one channel and use one unit of budget each: a budget of 8 covers all 8.
  for (int sixteen = 0; sixteen <= 1; ++sixteen) {
    test_mixer t(22050, 64, 0, sixteen, 8);
    std::vector<quav_sound*> voices;
    for (int i = 0; i < 8; ++i) voices.push_back(looping_constant(t, 255));
    EXPECT_EQ(voice(voices[0])->left.level, 31);
    EXPECT_EQ(voice(voices[0])->pan, -32768);
    t.mix();
    EXPECT_EQ(t.left[0], 976);
    EXPECT_EQ(t.left[63], 976);
    if (sixteen) {
      EXPECT_EQ(t.out16[0], 32512);
      EXPECT_EQ(t.out16[63], 32512);
    } else {
      EXPECT_EQ(t.out8[0], 255);
      EXPECT_EQ(t.out8[63], 255);
    }
    // A ninth, newest voice takes a channel first and the oldest loses its own; that one keeps sounding until its
    // waveform crosses the midpoint, which a constant never does within the block, and is silent from the next.
    voices.push_back(looping_constant(t, 0));
    t.mix();
    EXPECT_EQ(t.left[10], 8 * 122 - 123);
    t.mix();
    EXPECT_EQ(t.left[10], 7 * 122 - 123);
    for (quav_sound* s : voices) quav_mixer_sound_free(s);
  }
}

TEST(Mixer, CreationResamplesByNearestSampleIn64Bits) {
  test_mixer t(22050, 64, 1, 0, 16);
  std::vector<uint8_t> ramp(11025);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7);
  quav_sound* s = quav_mixer_sound_create(&t.m, 11025, ramp.data(), 11025);
  ASSERT_NE(s, nullptr);
  const quav_sample_buffer* b = voice(s)->buffer;
  ASSERT_EQ(b->length, 22050);
  for (int i = 0; i < 22050; ++i) ASSERT_EQ(b->samples[i], ramp[i / 2]) << i;
  EXPECT_EQ(voice(s)->playback_rate, 22050);
  EXPECT_EQ(voice(s)->left.level, 15);
  EXPECT_EQ(voice(s)->right.level, 15);
  quav_mixer_sound_free(s);

  // bytes x output rate passes 2^31 here.
  test_mixer fast(88320, 690, 1, 0, 16);
  std::vector<uint8_t> data(32768);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  s = quav_mixer_sound_create(&fast.m, 32768, data.data(), 11025);
  ASSERT_NE(s, nullptr);
  b = voice(s)->buffer;
  ASSERT_EQ(b->length, 262500);
  for (int i : {0, 1, 8, 9, 131250, 262499}) EXPECT_EQ(b->samples[i], data[int64_t(i) * 32768 / 262500]) << i;
  quav_mixer_sound_free(s);

  EXPECT_EQ(quav_mixer_sound_create(&t.m, 0, data.data(), 0), nullptr);
  EXPECT_EQ(quav_mixer_sound_create(&t.m, -5, data.data(), 0), nullptr);
  EXPECT_EQ(quav_mixer_sound_create(&t.m, 16, data.data(), -1), nullptr);
  EXPECT_EQ(quav_mixer_sound_create(&t.m, 16, nullptr, 0), nullptr);
  EXPECT_EQ(quav_mixer_sound_create(&t.m, 1, data.data(), 1000000), nullptr);  // resamples to nothing
}

TEST(Mixer, WritesWrapAndKeepTheLastBytesOfALongWrite) {
  test_mixer t(22050, 64, 1, 0, 16);
  std::vector<uint8_t> zero(32768, 0);
  quav_sound* s = quav_mixer_sound_create(&t.m, 32768, zero.data(), 0);
  const uint8_t* data = voice(s)->buffer->samples;
  std::vector<uint8_t> src(40000);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 13 + 1);

  ASSERT_EQ(quav_mixer_sound_write(s, 40000, src.data(), 100), 1);
  for (int j = 0; j < 32768; ++j) ASSERT_EQ(data[(7332 + j) % 32768], src[7232 + j]) << j;

  struct write_case {
    int32_t bytes, position, lands_at;
  } cases[] = {
      {10, 32760, 32760},  // 8 bytes at the end, 2 at the start
      {5, 32768, 0},       // a position at the length wraps to the start
      {5, 70000, 70000 % 32768},
      {5, -3, 32765},
      {32768, 5, 5},
  };
  for (const write_case& c : cases) {
    std::fill(zero.begin(), zero.end(), 0);
    quav_mixer_sound_write(s, 32768, zero.data(), 0);
    ASSERT_EQ(quav_mixer_sound_write(s, c.bytes, src.data(), c.position), 1);
    for (int j = 0; j < c.bytes; ++j) ASSERT_EQ(data[(c.lands_at + j) % 32768], src[j]) << c.position << " " << j;
    EXPECT_EQ(data[(c.lands_at + c.bytes) % 32768], c.bytes == 32768 ? src[0] : 0) << c.position;
  }
  EXPECT_EQ(quav_mixer_sound_write(s, -1, src.data(), 0), 0);
  quav_mixer_sound_free(s);
}

TEST(Mixer, DuplicatesShareSamplesButNotPlayState) {
  test_mixer t(22050, 64, 1, 0, 16);
  std::vector<uint8_t> data(1000, 128);
  quav_sound* a = quav_mixer_sound_create(&t.m, 1000, data.data(), 0);
  quav_mixer_sound_set_loop(a, 1);
  quav_mixer_sound_set_rate(a, 30000);
  quav_mixer_sound_set_pan(a, 20000);
  quav_mixer_sound_play(a);
  t.mix();
  quav_sound* b = quav_mixer_sound_duplicate(a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(voice(b)->buffer, voice(a)->buffer);
  EXPECT_EQ(voice(a)->buffer->references, 2);
  EXPECT_EQ(voice(b)->playback_rate, 30000);
  EXPECT_EQ(voice(b)->pan, 20000);
  EXPECT_EQ(voice(b)->left.level, voice(a)->left.level);
  EXPECT_EQ(voice(b)->flags, QUAV_VOICE_LOOP | QUAV_VOICE_STEREO);
  EXPECT_EQ(quav_mixer_sound_position(b), 0);
  uint8_t mark = 7;
  quav_mixer_sound_write(b, 1, &mark, 500);
  EXPECT_EQ(voice(a)->buffer->samples[500], 7);
  quav_mixer_sound_free(a);  // b keeps the samples
  EXPECT_EQ(voice(b)->buffer->references, 1);
  EXPECT_EQ(voice(b)->buffer->samples[500], 7);
  quav_mixer_sound_free(b);
}

TEST(Mixer, RatesOfZeroOrBelowAreRefused) {
  test_mixer t(22050, 64, 1, 0, 16);
  quav_sound* s = looping_constant(t, 200);
  EXPECT_EQ(quav_mixer_sound_set_rate(s, 0), 0);
  EXPECT_EQ(quav_mixer_sound_set_rate(s, -44100), 0);
  EXPECT_EQ(voice(s)->playback_rate, 22050);
  t.mix();
  EXPECT_EQ(quav_mixer_sound_position(s), 64);
  quav_mixer_sound_free(s);
}

TEST(Mixer, LoopsTooShortForOneFrameMixSilenceWithoutHanging) {
  // One byte leaves no frame before the data end; two bytes at four times the output rate neither.
  test_mixer t(22050, 64, 1, 0, 16);
  quav_sound* one = looping_constant(t, 255, 1);
  quav_sound* two = looping_constant(t, 255, 2);
  quav_mixer_sound_set_rate(two, 4 * 22050);
  t.mix();
  t.mix();
  for (int i = 0; i < 64; ++i) ASSERT_EQ(t.out8[2 * i], 128);
  EXPECT_EQ(voice(one)->flags & QUAV_VOICE_PLAYING, QUAV_VOICE_PLAYING);
  quav_mixer_sound_free(one);
  quav_mixer_sound_free(two);
}

TEST(Mixer, FreeingAPlayingVoiceUnlinksIt) {
  test_mixer t(22050, 64, 1, 0, 2);
  quav_sound* kept = looping_constant(t, 255);
  quav_sound* gone = looping_constant(t, 255);  // newer: takes the budget first
  quav_mixer_sound_free(gone);
  t.mix();
  EXPECT_EQ(t.left[0], quav_mixer_table_row(15)[255]);
  EXPECT_EQ(t.right[0], quav_mixer_table_row(15)[255]);
  quav_mixer_sound_free(kept);
  t.mix();
  EXPECT_EQ(t.left[0], 0);
}
