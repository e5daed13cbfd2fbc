// A stock bike revving from idle to full throttle, recorded through the readback mixer one block a tick as the
// audio recording is made, kept as test-outputs/engine_rev.wav, and its dominant frequency followed over time.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bike/bike_controls.h"
#include "bike/engine.h"
#include "engine_sound_fixture.h"
#include "race/race_services.h"
#include "scene/scene_services.h"

namespace {

void put_le(std::string* out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Unsigned 8-bit stereo frames as a WAV file.
void write_wav(const std::string& path, const std::vector<uint8_t>& frames, int32_t rate) {
  std::string head = "RIFF";
  put_le(&head, uint32_t(36 + frames.size()), 4);
  head += "WAVEfmt ";
  put_le(&head, 16, 4);
  put_le(&head, 1, 2);             // PCM
  put_le(&head, 2, 2);             // channels
  put_le(&head, uint32_t(rate), 4);
  put_le(&head, uint32_t(rate * 2), 4);
  put_le(&head, 2, 2);             // bytes per frame
  put_le(&head, 8, 2);             // bits per sample
  head += "data";
  put_le(&head, uint32_t(frames.size()), 4);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(head.data(), std::streamsize(head.size()));
  out.write(reinterpret_cast<const char*>(frames.data()), std::streamsize(frames.size()));
}

// The dominant frequency from 5 to 300 Hz of the loudness of count left-channel samples from first: the rate at
// which the engine's firing pulses come. Loudness is the squared sample averaged over 4 ms (which leaves out the
// ringing inside each pulse), taken every 8th sample; its spectrum is a plain Fourier sum at every 1 Hz over a
// Hann window.
double pulse_frequency(const std::vector<uint8_t>& frames, size_t first, size_t count, int32_t rate) {
  constexpr size_t DOWN = 8;
  const size_t smooth = size_t(rate) / 250;
  double mean = 0;
  for (size_t i = 0; i < count; ++i) mean += frames[2 * (first + i)];
  mean /= double(count);
  std::vector<double> squared(count);
  for (size_t i = 0; i < count; ++i) squared[i] = std::pow(frames[2 * (first + i)] - mean, 2);
  const size_t n = (count - smooth) / DOWN;
  std::vector<double> loudness(n);
  double average = 0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < smooth; ++j) loudness[i] += squared[i * DOWN + j];
    average += loudness[i] /= double(smooth);
  }
  average /= double(n);
  for (size_t i = 0; i < n; ++i)
    loudness[i] = (loudness[i] - average) * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
  double best = 0, best_power = -1;
  for (int f = 5; f <= 300; ++f) {
    const double w = 2 * M_PI * f / (double(rate) / DOWN);
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      re += loudness[i] * std::cos(w * double(i));
      im += loudness[i] * std::sin(w * double(i));
    }
    if (re * re + im * im > best_power) {
      best_power = re * re + im * im;
      best = f;
    }
  }
  return best;
}

class EngineSoundRecordingTest : public engine_sound_test {};

TEST_F(EngineSoundRecordingTest, AStockBikeRevvingUpRisesInPitch) {
  setenv("ZV_HOME", TARVEX_BINARY_DIR "/data", 1);
  search_dirs_forget();
  file_index_forget();
  readback_output output;
  ASSERT_NE(output.device, nullptr);
  scene_bike_ptr bike = make_bike("crf450(2013)");
  ASSERT_NE(bike, nullptr);
  bike_reset(bike.get());
  dBodySetPosition(bike->frame_body, 0, 0, -12);  // 12 ft ahead of a still camera
  scene_camera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
  engine_sound_ptr es = make_engine_sound();
  engine_sound_setup(es.get(), bike.get(), nullptr);
  ASSERT_NE(es->handle, nullptr);
  ASSERT_STREQ(es->params.table->name, "@sounds/four450.table");

  // Clutch in, so the engine revs freely: idle, then the throttle opened a step every three seconds up to full. (Free
  // of load, the engine finds no steady speed between about 2000 and 11000 rpm.)
  const float steps[] = {0, 0.16f, 0.4f, 0.6f, 1};
  constexpr int STEP_TICKS = 3 * TICKS_PER_SECOND;
  std::vector<uint8_t> recording;
  std::vector<float> rpm;
  bike_set_clutch(bike.get(), 0);
  for (float throttle : steps)
    for (int tick = 0; tick < STEP_TICKS; ++tick) {
      bike_set_throttle(bike.get(), throttle);
      bike_drivetrain_step(bike.get());
      engine_sound_update(bike.get(), es.get(), 1.0f);
      const uint8_t* block = output.block();
      recording.insert(recording.end(), block, block + 2 * readback_output::FRAMES);
      rpm.push_back(bike_engine_rpm(bike.get()));
    }
  const std::string folder = std::string(TARVEX_BINARY_DIR) + "/test-outputs";
  std::filesystem::create_directories(folder);
  write_wav(folder + "/engine_rev.wav", recording, readback_output::RATE);

  // The last half second of each step, once the engine has settled: four-stroke pulses come at rpm / 120 a second.
  const size_t window_ticks = TICKS_PER_SECOND / 2;
  std::vector<std::pair<float, double>> heard;  // rpm, fundamental
  for (size_t step = 1; step <= std::size(steps); ++step) {
    const size_t end_tick = step * STEP_TICKS;
    const float at = rpm[end_tick - 1], before = rpm[end_tick - window_ticks];
    EXPECT_NEAR(before, at, 0.03 * at) << "throttle " << steps[step - 1] << " has not settled";
    const size_t last = end_tick * readback_output::FRAMES, count = window_ticks * readback_output::FRAMES;
    heard.push_back({at, pulse_frequency(recording, last - count, count, readback_output::RATE)});
    std::printf("throttle %.2f: %5.0f rpm, pulses at %5.1f Hz, heard at %5.1f Hz\n", steps[step - 1], at, at / 120,
                heard.back().second);
  }
  EXPECT_LT(heard.front().first, 1500);
  EXPECT_GT(heard.back().first, 11500);
  for (size_t i = 0; i < heard.size(); ++i) {
    const double pulses = heard[i].first / 120;
    EXPECT_NEAR(heard[i].second, pulses, 1.5 + 0.03 * pulses) << heard[i].first << " rpm";
    if (i > 0) {
      EXPECT_GT(heard[i].second, heard[i - 1].second) << heard[i].first << " rpm";
    }
  }
  EXPECT_GT(heard.back().second, 6 * heard.front().second);
}

}  // namespace
