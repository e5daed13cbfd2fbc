// The readback driver: the mixer on the game thread, each block handed back to the program instead of a device.
#include "platform/quav_readback.h"

#include <cstdlib>

#include "platform/quav_log.h"
#include "platform/quav_options.h"

// Runs the mixer on demand: readback_open sets up the one static record for stereo 8-bit blocks
// and returns its address as the device handle, and readback_read_back mixes a block into the
// record's output and returns that buffer. Voice calls go straight to the mixer functions. No lock
// is taken, so they must not overlap a read-back.
quav_mixer quav_readback_mixer;

namespace {

quav_mixer* mixer_of(quav_audio_device* device) { return reinterpret_cast<quav_mixer*>(device); }

quav_audio_device* readback_open(quav_window*, int32_t rate, int32_t frames) {
  quav_log("Opening readback audio...\n");
  if (rate <= 0 || frames <= 0) return nullptr;
  quav_mixer& m = quav_readback_mixer;
  m.sixteen_bit = 0;
  m.stereo = 1;
  m.rate = rate;
  m.block_frames = frames;
  m.voice_budget = quav_option_int("sound-channels", 16);
  // One allocation: left accumulator, right accumulator (4 bytes a frame each), then the output (2 bytes a frame).
  auto* storage = static_cast<uint8_t*>(std::malloc(10 * static_cast<size_t>(frames)));
  if (!storage) {
    quav_log("Malloc failed\n");
    return nullptr;
  }
  m.left = reinterpret_cast<int32_t*>(storage);
  m.right = m.left + frames;
  // Both accumulators take 8 bytes a frame: with 256 frames, right starts at byte 1024 and the 512
  // output bytes at 2048.
  m.output = storage + 8 * static_cast<size_t>(frames);
  quav_log("Audio opened!\n");
  return reinterpret_cast<quav_audio_device*>(&m);
}

void readback_close(quav_audio_device* device) {
  quav_mixer* m = mixer_of(device);
  // left is the start of the single allocation, so this releases right and output too.
  std::free(m->left);
  m->left = m->right = nullptr;
  m->output = nullptr;
}

int readback_update(quav_audio_device*) { return 1; }

// The returned block is overwritten by the next call and gone after readback_close.
const uint8_t* readback_read_back(quav_audio_device* device) {
  quav_mixer* m = mixer_of(device);
  quav_mix_block(m);
  return static_cast<const uint8_t*>(m->output);
}

quav_sound* readback_sound_create(quav_audio_device* device, int32_t bytes, const uint8_t* samples, int32_t rate) {
  return quav_mixer_sound_create(mixer_of(device), bytes, samples, rate);
}

}  // namespace

const quav_audio_driver quav_readback_driver = {
    nullptr,
    readback_open,
    readback_close,
    readback_update,
    readback_read_back,
    readback_sound_create,
    quav_mixer_sound_duplicate,
    quav_mixer_sound_free,
    quav_mixer_sound_play,
    quav_mixer_sound_stop,
    quav_mixer_sound_set_rate,
    quav_mixer_sound_set_volume,
    quav_mixer_sound_set_pan,
    quav_mixer_sound_set_loop,
    quav_mixer_sound_position,
    quav_mixer_sound_write,
};
