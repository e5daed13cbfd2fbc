// The waveOut driver over SDL's dummy output: the settings the options give and their log lines, playing from the
// audio thread, closing with the thread ended, and closing while the device is stuck.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio_support.h"
#include "platform/host/host_audio.h"
#include "platform/quav_audio.h"
#include "platform/quav_waveout.h"

namespace {

// Waits up to two seconds for done().
template <typename Done> bool wait_for(Done done) {
  // The condition is tested before each 10 ms sleep, so one that already holds costs no wait; 200
  // sleeps make the two seconds.
  for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Asked once more, so a condition that came true during the last sleep still counts. It also
  // runs again after a success, so done must be repeatable and stay true.
  return done();
}

}  // namespace

TEST(AudioWaveOut, OpensWithTheOptionsLogsThemPlaysAndClosesWithItsThreadEnded) {
  run_isolated([] {
    std::string log = log_to_scratch("waveout_open");
    set_audio_options("[messagebox:no][dsnd:off][sound-rate:44100][sound-channels:12]");
    quav_audio_device* device = quav_audio_open(nullptr);
    // A failed ASSERT leaves only this lambda; the child then still removes its log and reports
    // through its exit status.
    ASSERT_NE(device, nullptr);
    const quav_waveout_record& w = quav_waveout;
    EXPECT_EQ(w.mixer.rate, 44100);
    // A fragment lasts 1/64 second, rounded down to whole frames: 44100 / 64 = 689.06 gives 689.
    EXPECT_EQ(w.mixer.block_frames, 689);
    EXPECT_EQ(w.mixer.voice_budget, 12);
    EXPECT_EQ(w.mixer.sixteen_bit, 0);
    EXPECT_EQ(w.mix_ahead, 8);
    // One byte per frame and channel at 8 bits; the options leave stereo open, so the size follows
    // the record.
    EXPECT_EQ(w.fragment_bytes, 689 * (w.mixer.stereo ? 2 : 1));

    std::vector<uint8_t> data(32768);
    // A sawtooth from 96 to 159 around 128, the silent level of unsigned 8-bit samples.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(128 + (i % 64) - 32);
    quav_sound* s = quav_sound_create(device, 32768, data.data(), 0);
    ASSERT_NE(s, nullptr);
    // 32768 samples last about 0.74 s at 44100, less than the waits below may take, so the voice
    // has to loop.
    quav_sound_set_loop(s, 1);
    quav_sound_play(s);
    // The thread mixes fragment after fragment, so the voice moves through its data.
    EXPECT_TRUE(wait_for([&] { return quav_sound_position(s) > 689; }));
    // A snapshot, because the thread keeps counting; five more fragments show that it goes on past
    // the first ones.
    uint32_t written = w.fragments_written;
    EXPECT_TRUE(wait_for([&] { return w.fragments_written > written + 4; }));
    // 100 + 32700 passes the end by 32 bytes, so this write wraps while the voice is playing.
    EXPECT_EQ(quav_sound_write(s, 100, data.data(), 32700), 1);
    quav_sound_free(s);
    quav_audio_close(device);
    // w refers to the global record, not to the closed device, so it can still be read here.
    EXPECT_EQ(w.device, nullptr);
    EXPECT_EQ(w.thread, nullptr);
    EXPECT_EQ(w.lock, nullptr);

    std::string text = log_text(log);
    ASSERT_FALSE(text.empty()) << "the log was opened before this test";
    for (const char* line : {"Opening waveOut audio...\n", "Waveout rate: 44100\n", "Waveout channels: 12\n",
                             "Waveout mixahead: 125\n", "Audio opened!\n", "Audio thread begin\n", "Closing audio\n",
                             "Audio thread end\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    EXPECT_NE(text.find("\nFound a "), std::string::npos) << text;
    // This order shows that the close ended the thread, not that it had stopped earlier.
    EXPECT_LT(text.find("Closing audio\n"), text.find("Audio thread end\n"));
    EXPECT_EQ(text.find("Timeout"), std::string::npos) << text;
  });
}

TEST(AudioWaveOut, MixAheadComesFromMillisecondsClampedToOneToThirtyTwoFragments) {
  struct ahead_case {
    // Fragments are ms * 64 / 1000 rounded down, then clamped: 32 gives 2.048, so 2, logged back
    // as 2 * 1000 / 64 = 31. The last row's product would not fit in 32 bits.
    int32_t ms, fragments, logged;
  } cases[] = {{0, 1, 15}, {-50, 1, 15}, {16, 1, 15}, {32, 2, 31}, {125, 8, 125}, {500, 32, 500}, {1000, 32, 500},
               {2000000000, 32, 500}};
  for (const ahead_case& c : cases) {
    run_isolated([&] {
      std::string log = log_to_scratch("waveout_ahead");
      std::string options = "[messagebox:no][dsnd:off][sound-mixahead:" + std::to_string(c.ms) + "]";
      set_audio_options(options.c_str());
      quav_audio_device* device = quav_audio_open(nullptr);
      ASSERT_NE(device, nullptr);
      EXPECT_EQ(quav_waveout.mix_ahead, c.fragments) << c.ms;
      // With no rate or channel option the defaults show: 22050 / 64 = 344.5 gives 344 frames.
      EXPECT_EQ(quav_waveout.mixer.rate, 22050);
      EXPECT_EQ(quav_waveout.mixer.block_frames, 344);
      EXPECT_EQ(quav_waveout.mixer.voice_budget, 16);
      quav_audio_close(device);
      std::string line = "Waveout mixahead: " + std::to_string(c.logged) + "\n";
      EXPECT_NE(log_text(log).find(line), std::string::npos) << line;
    });
  }
}

TEST(AudioWaveOut, RatesTooLowForAFrameDoNotOpen) {
  run_isolated([] {
    std::string log = log_to_scratch("waveout_rate");
    set_audio_options("[messagebox:no][dsnd:off][sound-rate:0]");
    // 0 / 64 leaves no frame in a fragment, and a negative rate gives a negative count.
    EXPECT_EQ(quav_audio_open(nullptr), nullptr);
    set_audio_options("[messagebox:no][dsnd:off][sound-rate:-22050]");
    EXPECT_EQ(quav_audio_open(nullptr), nullptr);
    EXPECT_EQ(quav_audio_current_driver(), nullptr);
    EXPECT_NE(log_text(log).find("Can't open waveOut\n"), std::string::npos);
    // A close without an open device is refused with its line.
    quav_waveout_driver.close(nullptr);
    EXPECT_NE(log_text(log).find("Can't close audio, not open\n"), std::string::npos);
  });
}

TEST(AudioWaveOut, ClosingWhileTheDeviceIsStuckReturnsAfterTheTimeoutReset) {
  run_isolated([] {
    std::string log = log_to_scratch("waveout_stuck");
    // 30 * 64 / 1000 = 1.92 rounds down to a single fragment.
    set_audio_options("[messagebox:no][dsnd:off][sound-mixahead:30]");
    quav_audio_device* device = quav_audio_open(nullptr);
    ASSERT_NE(device, nullptr);
    // The thread must have written once before the hold, or the test could stop a device not yet
    // in use.
    ASSERT_TRUE(wait_for([] { return quav_waveout.fragments_written >= 1; }));
    host_wave_out_hold(quav_waveout.device, 1);
    // With one fragment of mix-ahead the thread soon waits on a fragment the held device never plays.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    quav_audio_close(device);
    auto took = std::chrono::steady_clock::now() - start;
    // The bound leaves room for the timeout but fails a close that waits much longer.
    EXPECT_LT(took, std::chrono::seconds(3));
    std::string text = log_text(log);
    // The fragment's number depends on timing, so only the text before it is matched.
    EXPECT_NE(text.find("Audio thread: Timeout on fragment "), std::string::npos) << text;
    EXPECT_NE(text.find("Audio thread end\n"), std::string::npos) << text;
    EXPECT_EQ(quav_waveout.device, nullptr);
  });
}
