// The DirectSound driver over the host's sound buffers and SDL's dummy output: decibels, volume and pan, rates,
// playing, looping and rewriting while playing, wrapped writes, duplicates and buffers whose memory was lost.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio_support.h"
#include "platform/host/host_sound_buffers.h"
#include "platform/quav_audio.h"
#include "platform/quav_dsound.h"

namespace {

// Holds the device open for one test and closes it at the end of the scope. The casts in output()
// and record() read front end handles as the DirectSound driver's own records, so they are valid
// only while that driver is the one picked; output() also needs a device that did open.
struct dsound_fixture {
  quav_audio_device* device = nullptr;
  dsound_fixture() {
    set_audio_options("[messagebox:no]");
    device = quav_audio_open(nullptr);
  }
  ~dsound_fixture() {
    if (device) quav_audio_close(device);
  }
  host_sound_device* output() { return reinterpret_cast<quav_dsound_device*>(device)->output; }
};

quav_dsound_sound* record(quav_sound* s) { return reinterpret_cast<quav_dsound_sound*>(s); }

// The bytes the host buffer holds now.
std::vector<uint8_t> buffer_bytes(quav_sound* s) {
  host_sound_buffer* b = record(s)->buffer;
  uint32_t n = static_cast<uint32_t>(record(s)->copy->length);
  uint8_t *first = nullptr, *second = nullptr;
  uint32_t first_bytes = 0, second_bytes = 0;
  // Locking the whole length from 0 never wraps, so the first region holds everything and the
  // second is ignored. A failed lock gives an empty vector, which cannot equal the non-empty data
  // a test expects.
  if (host_sound_buffer_lock(b, 0, n, &first, &first_bytes, &second, &second_bytes) != HOST_SOUND_OK) return {};
  std::vector<uint8_t> bytes(first, first + first_bytes);
  host_sound_buffer_unlock(b);
  return bytes;
}

// The driver's own copy in memory, which is kept apart from the host buffer and outlives the loss
// of that buffer's contents.
std::vector<uint8_t> copy_bytes(quav_sound* s) {
  const quav_sample_buffer* c = record(s)->copy;
  return std::vector<uint8_t>(c->samples, c->samples + c->length);
}

// Polls for about two seconds at most, 200 sleeps of 10 ms, and asks once more at the end so that
// a condition met during the last sleep still counts.
template <typename Done> bool wait_for(Done done) {
  for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

}  // namespace

// Results are in hundredths of a decibel, from -10000 for silence to 0 for full level, and inputs
// outside 0 to 32767 take the nearer end. Between entries the line is straight: 1 is a 32nd of the
// way from -10000 at 0 to -6020 at 32, so -10000 + 124.4 rounds to -9876, where a true logarithm
// would give about -9031.
TEST(AudioDSound, DecibelsInterpolateTheTable) {
  struct db_case {
    int32_t x, db;
  } cases[] = {{-1, -10000}, {INT32_MIN, -10000}, {0, -10000}, {1, -9876},      {32, -6020}, {100, -5035},
               {8192, -1204}, {16383, -603},    {16384, -602}, {24575, -250},  {32767, 0},  {40000, 0}};
  for (const db_case& c : cases) EXPECT_EQ(quav_dsound_volume_db(c.x), c.db) << c.x;
}

// The buffer volume is the level of the louder side, and centring halves it: 32767 becomes 16383,
// or -603. At pan 16384 the louder side has three quarters, 24575, or -250. The buffer pan follows
// the pan alone, which is why volume 0 still gives 10000 at hard right. The limit applies after
// the halving: 100000 centred is still over full level and gives 0, not -603.
TEST(AudioDSound, VolumeAndPanBecomeBufferDecibels) {
  run_isolated([] {
    dsound_fixture f;
    ASSERT_NE(f.device, nullptr);
    ASSERT_EQ(quav_audio_current_driver(), &quav_dsound_driver);
    std::vector<uint8_t> data(256, 128);
    struct mapping_case {
      int32_t volume, pan, buffer_volume, buffer_pan;
    } cases[] = {
        {32767, 0, -603, 0},          {32767, 32767, 0, 10000},      {32767, -32767, 0, -10000},
        {32767, -32768, 0, -10000},   {32767, -40000, 0, -10000},    {0, 0, -10000, 0},
        {0, 32767, -10000, 10000},    {0, -32767, -10000, -10000},   {16384, 0, -1204, 0},
        {32767, 16384, -250, 603},    {32767, -16384, -250, -603},   {-5, 0, -10000, 0},
        {100000, 0, 0, 0},            {INT32_MAX, 32767, 0, 10000},
    };
    for (const mapping_case& c : cases) {
      quav_sound* s = quav_sound_create(f.device, 256, data.data(), 0);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(quav_sound_set_volume(s, c.volume), 1);
      EXPECT_EQ(quav_sound_set_pan(s, c.pan), 1);
      EXPECT_EQ(host_sound_buffer_volume(record(s)->buffer), c.buffer_volume) << c.volume << "/" << c.pan;
      EXPECT_EQ(host_sound_buffer_pan(record(s)->buffer), c.buffer_pan) << c.volume << "/" << c.pan;
      // The record keeps the volume as it was asked for, even -5 or 100000; only the decibels sent
      // to the buffer are limited.
      EXPECT_EQ(record(s)->volume, c.volume);
      quav_sound_free(s);
    }
  });
}

TEST(AudioDSound, OnlySoundsMadeAtTheOutputRateChangeRate) {
  run_isolated([] {
    dsound_fixture f;
    std::vector<uint8_t> data(256, 128);
    // Rate 0 asks for the output rate and leaves the sound free to change later; the one created
    // with 11025 refuses even a valid new rate.
    quav_sound* own = quav_sound_create(f.device, 256, data.data(), 0);
    quav_sound* fixed = quav_sound_create(f.device, 256, data.data(), 11025);
    ASSERT_TRUE(own && fixed);
    EXPECT_EQ(quav_sound_set_rate(own, 44100), 1);
    EXPECT_EQ(quav_sound_set_rate(own, 1000000), 1);
    EXPECT_EQ(quav_sound_set_rate(own, 0), 0);
    EXPECT_EQ(quav_sound_set_rate(own, -1), 0);
    EXPECT_EQ(quav_sound_set_rate(fixed, 22050), 0);
    // No bytes or a negative rate gives no sound at all.
    EXPECT_EQ(quav_sound_create(f.device, 0, data.data(), 0), nullptr);
    EXPECT_EQ(quav_sound_create(f.device, 16, data.data(), -1), nullptr);
    quav_sound_free(own);
    quav_sound_free(fixed);
  });
}

TEST(AudioDSound, PlaysLoopsAndEndsInRealTime) {
  run_isolated([] {
    dsound_fixture f;
    std::vector<uint8_t> data(2205, 200);  // a tenth of a second at the 22050 Hz buffer rate
    quav_sound* once = quav_sound_create(f.device, 2205, data.data(), 0);
    quav_sound* looped = quav_sound_create(f.device, 2205, data.data(), 0);
    ASSERT_TRUE(once && looped);
    quav_sound_set_loop(looped, 1);
    EXPECT_EQ(quav_sound_play(once), 1);
    EXPECT_EQ(quav_sound_play(looped), 1);
    EXPECT_TRUE(wait_for([&] { return quav_sound_position(looped) > 0; }));
    EXPECT_TRUE(wait_for([&] { return !host_sound_buffer_playing(record(once)->buffer); }));
    // One lap lasts 2205 / 22050 = 0.1 s, so after 150 ms a sound that did not loop would have
    // stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // past one lap of the loop
    EXPECT_TRUE(host_sound_buffer_playing(record(looped)->buffer));
    EXPECT_LT(quav_sound_position(looped), 2205);
    EXPECT_EQ(quav_sound_stop(looped), 1);
    EXPECT_FALSE(host_sound_buffer_playing(record(looped)->buffer));
    quav_sound_free(once);
    quav_sound_free(looped);
  });
}

TEST(AudioDSound, RewritingAheadOfThePlayCursorIsHeard) {
  run_isolated([] {
    dsound_fixture f;
    // While held, the output takes nothing by itself, so the cursor moves only by the frames mixed
    // here and the positions below are exact.
    host_sound_device_hold(f.output(), 1);  // mix by hand from here on
    ASSERT_EQ(host_sound_device_rate(f.output()), 44100);
    std::vector<uint8_t> silence(32768, 128);
    quav_sound* s = quav_sound_create(f.device, 32768, silence.data(), 0);
    quav_sound_set_loop(s, 1);
    quav_sound_set_volume(s, 32767);
    quav_sound_set_pan(s, 32767);  // 0 dB on the right, the left 100 dB down
    quav_sound_play(s);

    std::vector<int16_t> out(2 * 100);
    host_sound_device_mix(f.output(), out.data(), 100);
    for (int16_t v : out) ASSERT_EQ(v, 0);
    EXPECT_EQ(quav_sound_position(s), 50);  // 22050 Hz played at 44100: one sample every two frames

    std::vector<uint8_t> loud(40, 200);
    EXPECT_EQ(quav_sound_write(s, 40, loud.data(), 60), 1);
    host_sound_device_mix(f.output(), out.data(), 100);
    // The write starts at 60, ten samples past the cursor at 50, and each sample lasts two frames,
    // so 20 frames of silence come first. The 40 new samples then fill the other 80 frames at (200
    // - 128) * 256.
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(out[2 * i], 0) << i;
      ASSERT_EQ(out[2 * i + 1], i < 20 ? 0 : 72 * 256) << i;
    }
    quav_sound_free(s);
  });
}

TEST(AudioDSound, WritesWrapInTwoRegionsAndKeepTheLastBytes) {
  run_isolated([] {
    dsound_fixture f;
    std::vector<uint8_t> data(100, 128), src(40000);
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats, so a region a
    // few bytes out of place shows.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
    quav_sound* s = quav_sound_create(f.device, 100, data.data(), 0);
    ASSERT_EQ(quav_sound_write(s, 30, src.data(), 80), 1);
    std::vector<uint8_t> want(100, 128);
    // Writing 80 bytes at 30 in a buffer of 100 puts 20 at 80 to 99 and the remaining 10 at 0 to
    // 9.
    for (int j = 0; j < 20; ++j) want[80 + j] = src[j];
    for (int j = 0; j < 10; ++j) want[j] = src[20 + j];
    EXPECT_EQ(copy_bytes(s), want);
    EXPECT_EQ(buffer_bytes(s), want);
    quav_sound_free(s);

    // 40000 bytes into 32768 at 32000: the last 32768 from 32000 + 7232, taken within the buffer.
    std::vector<uint8_t> big(32768, 128);
    s = quav_sound_create(f.device, 32768, big.data(), 0);
    ASSERT_EQ(quav_sound_write(s, 40000, src.data(), 32000), 1);
    std::vector<uint8_t> copy = copy_bytes(s);
    // 32000 + 7232 = 39232, which is 6464 once 32768 is taken off.
    for (int j = 0; j < 32768; ++j) ASSERT_EQ(copy[(6464 + j) % 32768], src[7232 + j]) << j;
    EXPECT_EQ(buffer_bytes(s), copy);
    quav_sound_free(s);
  });
}

TEST(AudioDSound, DuplicatesShareTheData) {
  run_isolated([] {
    dsound_fixture f;
    std::vector<uint8_t> data(500, 128);
    quav_sound* a = quav_sound_create(f.device, 500, data.data(), 0);
    quav_sound_set_loop(a, 1);
    quav_sound_set_volume(a, 16384);
    quav_sound* b = quav_sound_duplicate(a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(record(b)->copy, record(a)->copy);
    EXPECT_EQ(record(a)->copy->references, 2);
    EXPECT_EQ(record(b)->volume, 16384);
    EXPECT_EQ(record(b)->flags, QUAV_DSOUND_LOOP);
    uint8_t mark[3] = {1, 2, 3};
    quav_sound_write(b, 3, mark, 10);
    // The mark written through b at 10 is read through a, so the two host buffers share their
    // memory as well as the copy. Freeing a then only drops one reference, and the data stays for
    // b.
    EXPECT_EQ(buffer_bytes(a)[11], 2);
    quav_sound_free(a);
    EXPECT_EQ(record(b)->copy->references, 1);
    EXPECT_EQ(buffer_bytes(b)[12], 3);
    quav_sound_free(b);
  });
}

TEST(AudioDSound, ALostBufferRefusesOnePlayThenSoundsWithEveryWriteMadeMeanwhile) {
  run_isolated([] {
    dsound_fixture f;
    std::vector<uint8_t> data(1000, 150);
    quav_sound* s = quav_sound_create(f.device, 1000, data.data(), 0);
    quav_sound_set_loop(s, 1);
    ASSERT_EQ(quav_sound_play(s), 1);
    host_sound_device_lose(f.output());
    EXPECT_FALSE(host_sound_buffer_playing(record(s)->buffer));

    std::vector<uint8_t> marks(10, 222);
    // Ten bytes at 995 wrap: five go to the end and five to the start.
    EXPECT_EQ(quav_sound_write(s, 10, marks.data(), 995), 0);  // kept in the copy only
    EXPECT_EQ(quav_sound_write(s, 10, marks.data(), 500), 0);
    // The first play after the loss fails and the second succeeds. By then the host buffer must
    // match the copy again, including both writes that returned 0.
    EXPECT_EQ(quav_sound_play(s), 0);
    EXPECT_EQ(quav_sound_play(s), 1);
    EXPECT_TRUE(host_sound_buffer_playing(record(s)->buffer));
    std::vector<uint8_t> want(1000, 150);
    for (int j = 0; j < 10; ++j) want[(995 + j) % 1000] = want[500 + j] = 222;
    EXPECT_EQ(copy_bytes(s), want);
    EXPECT_EQ(buffer_bytes(s), want);
    quav_sound_free(s);
  });
}
