// Engine sound synthesis through the readback mixer's sounds: what each update writes and where, the firing
// cycles and their blend, clamping, and the rate, volume and pan from bike and camera.
#include <algorithm>

#include "bike/bike_controls.h"
#include "engine_sound_fixture.h"
#include "scene/scene_services.h"

namespace {

constexpr double RPM_PER_RAD_S = 9.5492965855137211;

class EngineSoundSynthesisTest : public engine_sound_test {
 protected:
  std::unique_ptr<readback_output> output;
  scene_bike_ptr bike;
  engine_sound_ptr es;

  void SetUp() override {
    engine_sound_test::SetUp();
    output = std::make_unique<readback_output>();
    ASSERT_NE(output->device, nullptr);
    scene_camera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    bike = make_bike();
    ASSERT_NE(bike, nullptr);
    place(0, 0, 10);
    es = make_engine_sound();
    engine_sound_setup(es.get(), bike.get(), nullptr);
    ASSERT_NE(es->handle, nullptr);
  }
  void TearDown() override {
    es.reset();
    bike.reset();
    output.reset();
    engine_sound_test::TearDown();
  }
  void place(float x, float y, float z, float vx = 0, float vy = 0, float vz = 0) {
    dBodySetPosition(bike->frame_body, x, y, z);
    dBodySetLinearVel(bike->frame_body, vx, vy, vz);
  }
  void set_rpm(double rpm) { bike->engine_speed = rpm / RPM_PER_RAD_S; }
  // One tick: the mixer plays a block, then the frame's update.
  void frame(float volume = 1) {
    output->block();
    engine_sound_update(bike.get(), es.get(), volume);
  }
  const uint8_t* sound_bytes() const { return voice_of(es->handle)->buffer->samples; }
  int32_t position() const { return quav_sound_position(es->handle); }
};

TEST_F(EngineSoundSynthesisTest, TheFirstUpdateRunsAheadThenUpdatesFollowThePlayPosition) {
  set_rpm(3000);
  ASSERT_EQ(position(), 0);
  engine_sound_update(bike.get(), es.get(), 1);
  EXPECT_EQ(es->write_position, 11025 + 8820);
  const uint8_t* bytes = sound_bytes();
  for (int32_t i = 0; i < ENGINE_SOUND_BUFFER_BYTES; ++i) {
    const bool written = i >= 11025 && i < 11025 + 8820;
    const int expected = written ? int(std::clamp(std::rint(127 * es->history[i] + 127), 0.0f, 255.0f)) : 128;
    ASSERT_EQ(bytes[i], expected) << i;
  }
  // Runs ahead 8820 a frame until the write position is 4410 past the play position, then stays there.
  int32_t last_write = es->write_position, last_play = position();
  std::vector<int32_t> written;
  for (int f = 0; f < 40; ++f) {
    frame();
    written.push_back((es->write_position - last_write) & 32767);
    if (f >= 3) {
      EXPECT_EQ(es->write_position, (position() + SYNTH_LEAD) & 32767) << f;
      EXPECT_EQ(written.back(), (position() - last_play) & 32767) << f;
    }
    last_write = es->write_position;
    last_play = position();
  }
  EXPECT_EQ(written[0], 8820);
  EXPECT_EQ(written[1], 8820);
  EXPECT_GT(last_play, 40 * 344);  // the mixer plays 44100 / 88320 of a sample per output frame
}

TEST_F(EngineSoundSynthesisTest, ASteadyEngineWithoutPipeRepeatsAtItsFiringPeriod) {
  // 10335.9375 rpm at half a cycle a turn fires 44100 / 512 times a second: every 512 samples exactly.
  set_rpm(10335.9375);
  bike_set_throttle(bike.get(), 0.5f);
  for (float& g : es->params.pipe_gain) g = 0;
  for (int f = 0; f < 30; ++f) frame();
  EXPECT_FLOAT_EQ(es->cycle_frequency, 44100.0f / 512);
  const int32_t end = es->write_position;
  float low = 1, high = -1;
  for (int32_t k = 1; k <= 3000; ++k) {
    const int32_t i = (end - k) & 32767;
    ASSERT_EQ(es->history[i], es->history[(i - 512) & 32767]) << k;
    ASSERT_EQ(sound_bytes()[i], sound_bytes()[(i - 512) & 32767]) << k;
    low = std::min(low, es->history[i]);
    high = std::max(high, es->history[i]);
  }
  EXPECT_GT(high - low, 0.3f);
  bool shorter = false;  // and no shorter period
  for (int32_t k = 1; k <= 512 && !shorter; ++k) shorter = es->history[(end - k) & 32767] != es->history[(end - k - 256) & 32767];
  EXPECT_TRUE(shorter);
}

// Root mean square of the newest count values, and the number of firing cycles counted while they were made.
struct loudness {
  double rms;
  float frequency;
};

TEST_F(EngineSoundSynthesisTest, LouderAndHigherWithRpmOnTheStockDescription) {
  setenv("ZV_HOME", TARVEX_BINARY_DIR "/data", 1);
  search_dirs_forget();
  file_index_forget();
  es = make_engine_sound();
  engine_sound_setup(es.get(), bike.get(), nullptr);
  ASSERT_STREQ(es->params.table->name, "@sounds/four450.table");
  bike_set_throttle(bike.get(), 1);
  std::vector<loudness> at;
  for (double rpm : {1500.0, 4000.0, 7000.0}) {
    set_rpm(rpm);
    for (int f = 0; f < 40; ++f) frame();
    double sum = 0;
    for (int32_t k = 1; k <= 8192; ++k) sum += double(es->history[(es->write_position - k) & 32767]) *
                                               es->history[(es->write_position - k) & 32767];
    at.push_back({std::sqrt(sum / 8192), es->cycle_frequency});
  }
  for (size_t i = 1; i < at.size(); ++i) {
    EXPECT_GT(at[i].rms, at[i - 1].rms * 1.2) << i;
    EXPECT_GT(at[i].frequency, at[i - 1].frequency * 1.5f) << i;
  }
}

TEST_F(EngineSoundSynthesisTest, CyclesBlendTheFourCellsAroundRpmAndLoad) {
  put("a.s16", s16_bytes({16384, -16384, 0, 32767, -32768, 8}));
  put("b.s16", s16_bytes({100, 200, 300, 400}));
  put("t.table", "SOUNDTABLE 2 2\n2000 8000\n0 1\n0 1 -1 2 @a.s16\n-2 -1 3 @b.s16\n-1 1.9 @a.s16\n7 -1 4 @b.s16\n");
  const sound_table* t = sound_table_load("@t.table");
  ASSERT_NE(t, nullptr);
  es->params.table = t;
  es->params.lowtorque = 0;
  es->params.hightorque = 4;
  es->previous_rpm = 5000;
  es->cycle_counter = 4;
  es->cycle_phase = (1 << 24) - es->cycle_step;  // the first sample starts a cycle
  engine_sound_synthesise(es.get(), 1, 5000, 1);  // u = 0.5 between the rows, load 0.25
  EXPECT_EQ(es->cycle_counter, 5u);
  EXPECT_FLOAT_EQ(es->cycle_frequency, 5000 * 0.5f / 60);
  const float amplitude[4] = {0.5f * 0.75f, 0.5f * 0.75f, 0.5f * 0.25f, 0.5f * 0.25f};
  const sound_table_cell* cell[4] = {&t->cells[0], &t->cells[2], &t->cells[1], &t->cells[3]};
  // Cycle 5: cell (0,0) remaps 5 mod 2 = 1 to segment 1 of period 2 (3 samples each); (0,1) remaps to 2 of 3;
  // (1,0) has no list: 5 mod 1 = 0; (1,1) remaps to 3 of 4.
  const uint32_t start[4] = {3 * 1024, 0, 2 * 1024, 3 * 1024};
  const double length[4] = {3, 6, 4.0 / 3, 1};
  for (int o = 0; o < 4; ++o) {
    const engine_oscillator& osc = es->oscillators[o];
    EXPECT_EQ(osc.samples, cell[o]->samples) << o;
    EXPECT_FLOAT_EQ(osc.amplitude, amplitude[o]) << o;
    EXPECT_EQ(osc.phase, start[o]) << o;
    EXPECT_EQ(osc.step, int32_t(1024 * length[o] * es->cycle_frequency / 44100)) << o;
  }
  // Below the first row and beyond the last column only one cell plays, at full weight.
  es->cycle_phase = (1 << 24) - es->cycle_step;
  es->previous_rpm = 1000;  // the first sample of an update plays the previous update's rpm
  engine_sound_synthesise(es.get(), 1, 1000, 9);
  for (int o = 0; o < 4; ++o) EXPECT_FLOAT_EQ(es->oscillators[o].amplitude, o == 3 ? 1.0f : 0.0f) << o;
  EXPECT_EQ(es->oscillators[3].samples, t->cells[1].samples);
}

TEST_F(EngineSoundSynthesisTest, SlowEnginesPlayAtMinrpmAndCyclesStayWithin5To22050Hz) {
  set_rpm(200);
  for (int f = 0; f < 4; ++f) frame();
  EXPECT_FLOAT_EQ(es->cycle_frequency, 1000 * 0.5f / 60);
  es->params.minrpm = 100;
  set_rpm(0);
  for (int f = 0; f < 40; ++f) frame();
  EXPECT_FLOAT_EQ(es->cycle_frequency, 5);
  es->params.scale[0] = 1e7f;
  set_rpm(3000);
  for (int f = 0; f < 40; ++f) frame();
  EXPECT_FLOAT_EQ(es->cycle_frequency, 22050);
}

TEST_F(EngineSoundSynthesisTest, SumsAreClampedBeforeTheHistoryAndWrittenToTheByteRange) {
  static float ones[64], minus_ones[64];
  std::fill(std::begin(ones), std::end(ones), 1.0f);
  std::fill(std::begin(minus_ones), std::end(minus_ones), -1.0f);
  static sound_table_cell cell = {ones, 64, 1, nullptr, 0, 0, 0};
  static sound_table table = {"ones", 1, 1, &cell, nullptr};
  es->params.table = &table;
  set_rpm(6000);
  const struct {
    float* samples;
    float gain;  // of every band
    float value;
    int byte;
  } cases[] = {{ones, 0, 1, 254}, {minus_ones, 0, -1, 0}, {ones, 1, 16, 255}, {minus_ones, 1, -16, 0}};
  for (const auto& c : cases) {
    cell.samples = c.samples;
    for (float& g : es->params.pipe_gain) g = c.gain;
    std::fill(std::begin(es->history), std::end(es->history), 0.0f);
    for (engine_oscillator& o : es->oscillators) o.samples = c.samples;  // the pipe must not feed back the last case
    for (int f = 0; f < 12; ++f) frame();
    const int32_t newest = (es->write_position - 1) & 32767;
    EXPECT_FLOAT_EQ(es->history[newest], c.value) << c.gain;
    EXPECT_EQ(sound_bytes()[newest], c.byte) << c.gain;
    for (float v : es->history) ASSERT_LE(std::fabs(v), 16.0f);
  }
}

TEST_F(EngineSoundSynthesisTest, ReadingPastTheLastRecordedCycleHoldsItsLastSample) {
  static const float two[2] = {0.5f, -0.25f};
  for (float& g : es->params.pipe_gain) g = 0;
  for (engine_oscillator& o : es->oscillators) o.amplitude = 0;
  es->oscillators[0] = {two, 2, 1.0f, 5 * 1024, 1024};
  es->cycle_phase = 0;
  const int32_t w = es->write_position;
  engine_sound_synthesise(es.get(), 2, 3000, 0);
  EXPECT_EQ(es->history[w], -0.25f);
  EXPECT_EQ(es->history[(w + 1) & 32767], -0.25f);
}

TEST_F(EngineSoundSynthesisTest, VolumeFallsWithDistanceAndFollowsVolumeAndLevel) {
  const struct {
    float distance, volume, level;
    int32_t word;
  } cases[] = {
      {0.01f, 1, 1, 32767}, {1, 1, 1, 32767},   {49, 1, 1, 16383}, {97, 1, 1, 10922},
      {49, 0.5f, 1, 8191},  {1, 0, 1, 0},       {1, 1, 0, 0},      {1, 4, 1, 32767},
  };
  for (const auto& c : cases) {
    place(0, 0, -c.distance);
    es->level = c.level;
    const int32_t before = es->write_position;
    frame(c.volume);
    EXPECT_EQ(voice_of(es->handle)->volume, c.word) << c.distance << " " << c.volume << " " << c.level;
    EXPECT_NE(es->write_position, before);  // silent or not, the synthesis goes on
  }
}

TEST_F(EngineSoundSynthesisTest, PanFollowsTheCamerasRightAxis) {
  const float turned[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};  // right axis +z, backward axis -x
  const struct {
    const float* rotation;
    float x, z;
    int32_t pan;
  } cases[] = {
      {nullptr, 10, 0, 32767}, {nullptr, -10, 0, -32767}, {nullptr, 0, -10, 0}, {nullptr, 10, -10, 23169},
      {turned, 0, 10, 32767},  {turned, 10, 0, 0},        {turned, 0, -3, -32767},
      {nullptr, 0.01f, 0, 0},  // the camera on the bike
  };
  for (const auto& c : cases) {
    scene_camera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    if (c.rotation) std::copy(c.rotation, c.rotation + 9, scene_camera.rotation);
    place(c.x, 0, c.z);
    frame();
    EXPECT_NEAR(voice_of(es->handle)->pan, c.pan, 1) << c.x << " " << c.z;
  }
}

TEST_F(EngineSoundSynthesisTest, DopplerRaisesAnApproachingBikeAndLowersARecedingOne) {
  // The bike 100 ft along +x from a camera at the origin; velocities in ft/s.
  const struct {
    float bike_vx, camera_vx;
    int32_t rate;
  } cases[] = {
      {0, 0, 44100},     {-100, 0, 48337}, {100, 0, 40545}, {0, 100, 47966},
      {0, -100, 40233},  {-30, 30, 46482}, {-1100, 0, 5512},  // faster than 7/8 of sound: the lowest shift
  };
  for (const auto& c : cases) {
    place(100, 0, 0, c.bike_vx);
    scene_camera.velocity[0] = c.camera_vx;
    frame();
    EXPECT_NEAR(voice_of(es->handle)->playback_rate, c.rate, 1) << c.bike_vx << " " << c.camera_vx;
  }
  scene_camera.velocity[0] = 0;
  // A bike riding past at 80 ft/s, 20 ft from the camera: higher while it comes, lower once past.
  std::vector<int32_t> rates;
  for (float x = -200; x <= 200; x += 50) {
    place(x, 0, -20, 80);
    frame();
    rates.push_back(voice_of(es->handle)->playback_rate);
  }
  EXPECT_GT(rates.front(), 44100 + 2500);
  EXPECT_LT(rates.back(), 44100 - 2500);
  EXPECT_EQ(rates[4], 44100);  // abeam: no speed along the line of sight
  for (size_t i = 1; i < rates.size(); ++i) EXPECT_LT(rates[i], rates[i - 1]) << i;
  // The camera on the bike hears no shift even at speed.
  place(0, 0, 0.01f, 300);
  frame();
  EXPECT_EQ(voice_of(es->handle)->playback_rate, 44100);
}

}  // namespace
