// The waveOut driver: open and close, the audio thread that mixes and queues fragments, and the locked voice calls.
#include "platform/quav_waveout.h"

#include <cstdlib>

#include "platform/host/host_clock.h"
#include "platform/quav_log.h"
#include "platform/quav_mutex.h"
#include "platform/quav_options.h"

// Plays the mixer through the wave output from a dedicated thread. waveout_open fills the single
// record quav_waveout and starts audio_thread last; the thread then mixes into a ring of
// fragments, queues them and sleeps when enough are waiting. Program threads and the audio thread
// meet at the record's lock, which covers quav_mix_block and the voice wrappers. Closing runs the
// other way: the thread is stopped before anything it uses is released.
quav_waveout_record quav_waveout;

namespace {

constexpr int32_t WAIT_STEP_MS = 15;
constexpr int32_t WAIT_STEPS = 67;  // a little over a second before a stuck device is reset

quav_waveout_record* record_of(quav_audio_device* device) { return reinterpret_cast<quav_waveout_record*>(device); }

// Holds the audio lock, when there is one, for the length of a voice operation.
struct audio_lock_guard {
  // Read once, so constructor and destructor act on the same mutex, or both skip it when the
  // device is closed and the lock is null.
  quav_mutex* lock = quav_waveout.lock;
  audio_lock_guard() {
    if (lock) quav_mutex_lock(lock);
  }
  ~audio_lock_guard() {
    if (lock) quav_mutex_unlock(lock);
  }
  // A copy would unlock the mutex a second time.
  audio_lock_guard(const audio_lock_guard&) = delete;
  audio_lock_guard& operator=(const audio_lock_guard&) = delete;
};

// Drops the pointers without freeing them, so it may run only on a closed record. The fields are
// set one by one because the atomic members rule out assigning the record as a whole.
void record_clear(quav_waveout_record& w) {
  w.device = nullptr;
  w.fragments_written = 0;
  w.mix_ahead = 0;
  w.control = 0;
  w.fragment_memory = nullptr;
  for (host_wave_fragment& f : w.fragments) f = {};
  w.fragment_bytes = 0;
  w.thread = nullptr;
  w.lock = nullptr;
  w.mixer = {};
}

// Prepares the fragments, then repeats until stopped: mix the next fragment, queue it, and wait
// while mix_ahead fragments are outstanding. The stop bit is tested only between rounds, so a wait
// in progress is finished first.
void audio_thread(void* arg) {
  quav_waveout_record& w = *static_cast<quav_waveout_record*>(arg);
  quav_log("Audio thread begin\n");
  for (int32_t i = 0; i < QUAV_WAVEOUT_FRAGMENTS; ++i) {
    host_wave_fragment& f = w.fragments[i];
    // Fragment i begins i * fragment_bytes into the shared block; with 688-byte fragments, number
    // 2 starts at byte 1376.
    f.data = w.fragment_memory + static_cast<size_t>(i) * static_cast<size_t>(w.fragment_bytes);
    f.length = static_cast<uint32_t>(w.fragment_bytes);
    f.flags = 0;
    if (!host_wave_out_prepare(w.device, &f)) quav_log("Audio thread: Can't prepare header\n");
  }
  int32_t next = 0;
  while (!(w.control & QUAV_WAVEOUT_STOP)) {
    ++w.fragments_written;
    w.mixer.output = w.fragments[next].data;
    // The lock covers the mixing alone. Queuing and sleeping happen outside it, so a voice call
    // waits for one block at most, not for the device.
    quav_mutex_lock(w.lock);
    quav_mix_block(&w.mixer);
    quav_mutex_unlock(w.lock);
    if (!host_wave_out_write(w.device, &w.fragments[next])) quav_log("Audio thread: Write error\n");
    next = (next + 1) % QUAV_WAVEOUT_FRAGMENTS;

    // Keep at most mix_ahead fragments queued: wait for the oldest of them to finish.
    if (w.fragments_written >= static_cast<uint32_t>(w.mix_ahead)) {
      // With mix_ahead 8 and next 2 this is (2 - 8 + 64) % 64 = 58, the fragment queued eight
      // writes ago; adding the ring size keeps the index from going negative. As mix_ahead is at
      // most 32 of the 64, the fragment refilled next was already waited for in an earlier round.
      host_wave_fragment& oldest = w.fragments[(next - w.mix_ahead + QUAV_WAVEOUT_FRAGMENTS) % QUAV_WAVEOUT_FRAGMENTS];
      int32_t sleeps = 0;
      while (!host_wave_out_done(w.device, &oldest)) {
        host_sleep_milliseconds(WAIT_STEP_MS);
        // 67 sleeps of 15 ms are 1005 ms. The count then starts over, so a device that stays stuck
        // is reset again after another such period.
        if (++sleeps == WAIT_STEPS) {
          host_wave_out_reset(w.device);
          quav_log("Audio thread: Timeout on fragment %d\n", static_cast<int>(w.fragments_written));
          sleeps = 0;
        }
      }
    }
  }
  for (host_wave_fragment& f : w.fragments) host_wave_out_unprepare(w.device, &f);
  quav_log("Audio thread end\n");
  // Tells waveout_close, which spins on this bit, that the thread is finished with the record; it
  // has to stay the last access to it.
  w.control &= static_cast<uint8_t>(~QUAV_WAVEOUT_STOP);
}

// Also cleans up a partly completed open: members not yet made are still null from record_clear,
// and both free and quav_mutex_close accept null.
void waveout_close(quav_audio_device*) {
  quav_waveout_record& w = quav_waveout;
  if (!w.device) {
    quav_log("Can't close audio, not open\n");
    return;
  }
  quav_log("Closing audio\n");
  if (w.thread) {
    // The thread uses the lock, the fragments and the accumulators until it clears this bit, so
    // none of them may be released earlier.
    w.control |= QUAV_WAVEOUT_STOP;
    while (w.control & QUAV_WAVEOUT_STOP) host_yield();
    host_audio_thread_join(w.thread);
    w.thread = nullptr;
  }
  quav_mutex_close(w.lock);
  w.lock = nullptr;
  // The output is reset before its fragment memory is freed, so it is not left playing from
  // released memory.
  host_wave_out_reset(w.device);
  std::free(w.fragment_memory);
  w.fragment_memory = nullptr;
  host_wave_out_close(w.device);
  std::free(w.mixer.left);
  w.mixer.left = w.mixer.right = nullptr;
  // Cleared last, since a non-null device is what marks the record as open.
  w.device = nullptr;
}

// Fails the open after its first steps: logs why, undoes what was made.
quav_audio_device* open_failed(const char* why) {
  quav_log("%s", why);
  // The device is already open whenever this is reached; otherwise the close would return early
  // and free nothing.
  waveout_close(nullptr);
  return nullptr;
}

quav_audio_device* waveout_open(quav_window*) {
  quav_waveout_record& w = quav_waveout;
  quav_log("Opening waveOut audio...\n");
  if (w.device) {
    quav_log("Audio already open\n");
    return nullptr;
  }
  record_clear(w);

  int32_t channels = 0;
  char name[256] = "";
  if (!host_wave_out_caps(&channels, name, sizeof name)) {
    quav_log("No audio device\n");
    return nullptr;
  }
  quav_log("Found a %s\n", name);

  quav_mixer& m = w.mixer;
  m.voice_budget = quav_option_int("sound-channels", 16);
  m.rate = quav_option_int("sound-rate", 22050);
  // Rounds down: 22050 / 64 gives 344 frames. A rate below 64 gives 0, which fails the open
  // further down.
  m.block_frames = m.rate / 64;
  m.sixteen_bit = 0;
  // Turns milliseconds into fragments of 1/64 s: 125 * 64 / 1000 = 8. The product is taken in 64
  // bits because a large option value would overflow 32, and the result is then held to 1..32.
  int64_t ahead = static_cast<int64_t>(quav_option_int("sound-mixahead", 125)) * 64 / 1000;
  w.mix_ahead = static_cast<int32_t>(ahead < 1 ? 1 : ahead > 32 ? 32 : ahead);
  m.stereo = channels == 2;

  quav_log("Waveout rate: %d\n", static_cast<int>(m.rate));
  quav_log("Waveout channels: %d\n", static_cast<int>(m.voice_budget));
  quav_log("Waveout mixahead: %d\n", static_cast<int>(w.mix_ahead * 1000 / 64));

  // A fragment must hold at least one frame.
  w.device = m.block_frames > 0 ? host_wave_out_open(m.rate, channels) : nullptr;
  if (!w.device) {
    quav_log("Can't open waveOut\n");
    return nullptr;
  }

  // One byte per sample: 344 stereo frames make 688 bytes, and the whole ring 44032.
  w.fragment_bytes = m.block_frames * channels;
  w.fragment_memory = static_cast<uint8_t*>(
      std::malloc(static_cast<size_t>(QUAV_WAVEOUT_FRAGMENTS) * static_cast<size_t>(w.fragment_bytes)));
  if (!w.fragment_memory) return open_failed("GlobalAlloc() failed\n");
  for (host_wave_fragment& f : w.fragments) f.flags = 0;
  // Both channels share one allocation, right following left, so closing frees only left.
  m.left = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(m.block_frames) * (m.stereo ? 2 : 1)));
  if (!m.left) return open_failed("malloc() failed\n");
  m.right = m.stereo ? m.left + m.block_frames : nullptr;
  w.lock = quav_mutex_create();
  if (!w.lock) return open_failed("Can't create mutex\n");
  // Started after everything else is in place, because the thread uses the device, fragments,
  // mixer and lock without checking them.
  w.thread = host_audio_thread_start(audio_thread, &w);
  if (!w.thread) return open_failed("Can't create thread\n");

  quav_log("Audio opened!\n");
  return reinterpret_cast<quav_audio_device*>(&w);
}

// Nothing to do per frame: the audio thread keeps the device fed.
int waveout_update(quav_audio_device*) { return 1; }

// Here and in the wrappers below, the guard is destroyed only after the return value is computed,
// so the entire mixer call runs under the lock and cannot change the voice lists during a block.
quav_sound* waveout_sound_create(quav_audio_device* device, int32_t bytes, const uint8_t* samples, int32_t rate) {
  audio_lock_guard hold;
  return quav_mixer_sound_create(&record_of(device)->mixer, bytes, samples, rate);
}

quav_sound* waveout_sound_duplicate(quav_sound* sound) {
  audio_lock_guard hold;
  return quav_mixer_sound_duplicate(sound);
}

void waveout_sound_free(quav_sound* sound) {
  audio_lock_guard hold;
  quav_mixer_sound_free(sound);
}

int waveout_sound_play(quav_sound* sound) {
  audio_lock_guard hold;
  return quav_mixer_sound_play(sound);
}

int waveout_sound_stop(quav_sound* sound) {
  audio_lock_guard hold;
  return quav_mixer_sound_stop(sound);
}

int waveout_sound_set_rate(quav_sound* sound, int32_t rate) {
  audio_lock_guard hold;
  return quav_mixer_sound_set_rate(sound, rate);
}

int waveout_sound_set_volume(quav_sound* sound, int32_t volume) {
  audio_lock_guard hold;
  return quav_mixer_sound_set_volume(sound, volume);
}

int waveout_sound_set_pan(quav_sound* sound, int32_t pan) {
  audio_lock_guard hold;
  return quav_mixer_sound_set_pan(sound, pan);
}

int waveout_sound_set_loop(quav_sound* sound, int32_t loop) {
  audio_lock_guard hold;
  return quav_mixer_sound_set_loop(sound, loop);
}

int32_t waveout_sound_position(quav_sound* sound) {
  audio_lock_guard hold;
  return quav_mixer_sound_position(sound);
}

int waveout_sound_write(quav_sound* sound, int32_t bytes, const uint8_t* samples, int32_t position) {
  audio_lock_guard hold;
  return quav_mixer_sound_write(sound, bytes, samples, position);
}

}  // namespace

// The null entries are the open that takes a rate and block size, which here come from the
// options, and the read-back, as blocks go to the device.
const quav_audio_driver quav_waveout_driver = {
    waveout_open,
    nullptr,
    waveout_close,
    waveout_update,
    nullptr,
    waveout_sound_create,
    waveout_sound_duplicate,
    waveout_sound_free,
    waveout_sound_play,
    waveout_sound_stop,
    waveout_sound_set_rate,
    waveout_sound_set_volume,
    waveout_sound_set_pan,
    waveout_sound_set_loop,
    waveout_sound_position,
    waveout_sound_write,
};
