// The DirectSound driver: sounds as host secondary buffers, their decibel volume and pan, and the sample copies
// that refill a buffer whose memory was lost.
#include "platform/quav_dsound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_sound_buffers.h"

namespace {

// Drives the host's sound buffers behind the function table at the end. Creating a sound copies
// its samples, makes a host buffer and fills it from that copy; duplicates get a buffer of their
// own but share the copy by reference count. Writes update the copy before the buffer, so a play
// that finds the buffer's memory lost can restore and refill it. Volume and pan are stored in the
// sound, and a change to either recomputes both host settings through the decibel table.
constexpr int32_t DEFAULT_RATE = 22050;  // the buffer rate of a sound made at the output's own rate

// 1025 entries rather than 1024, because interpolation also reads entry i + 1, and i reaches 1023.
int16_t decibel_table[1025];  // hundredths of a decibel for amplitude i / 1024
bool decibel_table_built = false;

void build_decibel_table() {
  // The logarithm of 0 has no finite value, so silence is set by hand. Entry 1 is already -6020
  // and entry 512 is -602.
  decibel_table[0] = -10000;
  for (int i = 1; i < 1024; ++i)
    decibel_table[i] = static_cast<int16_t>(std::trunc(2000.0 * std::log10(i / 1024.0)));
  decibel_table[1024] = 0;
  decibel_table_built = true;
}

quav_dsound_device* device_of(quav_audio_device* device) { return reinterpret_cast<quav_dsound_device*>(device); }
quav_dsound_sound* sound_of(quav_sound* sound) { return reinterpret_cast<quav_dsound_sound*>(sound); }
quav_sound* handle_of(quav_dsound_sound* sound) { return reinterpret_cast<quav_sound*>(sound); }

// Header and samples share one block, so a single free releases both. The creator holds the first
// reference.
quav_sample_buffer* copy_create(int32_t bytes, const uint8_t* samples) {
  auto* copy = static_cast<quav_sample_buffer*>(std::malloc(sizeof(quav_sample_buffer) + static_cast<size_t>(bytes)));
  if (!copy) return nullptr;
  copy->references = 1;
  copy->length = bytes;
  copy->samples = reinterpret_cast<uint8_t*>(copy + 1);
  std::memcpy(copy->samples, samples, static_cast<size_t>(bytes));
  return copy;
}

void copy_release(quav_sample_buffer* copy) {
  if (copy && --copy->references == 0) std::free(copy);
}

// Copies the whole sample copy into the buffer; a buffer whose memory was lost is restored first.
bool buffer_fill(quav_dsound_sound* sound) {
  const uint32_t bytes = static_cast<uint32_t>(sound->copy->length);
  uint8_t *first, *second;
  uint32_t first_bytes, second_bytes;
  int result = host_sound_buffer_lock(sound->buffer, 0, bytes, &first, &first_bytes, &second, &second_bytes);
  // One retry only: the restore's own result is not looked at, since the second lock tells whether
  // it worked. Restoring brings back memory, not sound, hence the full copy afterwards.
  if (result == HOST_SOUND_LOST) {
    host_sound_buffer_restore(sound->buffer);
    result = host_sound_buffer_lock(sound->buffer, 0, bytes, &first, &first_bytes, &second, &second_bytes);
  }
  if (result != HOST_SOUND_OK) return false;
  std::memcpy(first, sound->copy->samples, first_bytes);
  if (second) std::memcpy(second, sound->copy->samples + first_bytes, second_bytes);
  host_sound_buffer_unlock(sound->buffer);
  return true;
}

// A centred sound plays about 6 dB down on both sides, a fully panned one at full volume on its side.
int apply_volume_and_pan(quav_dsound_sound* sound) {
  // The pan attenuates the far side, and the weight runs from 16384 at the centre to 32767 at
  // either end. At volume 32767, pan 0 gives 32767 * 16384 / 32768 = 16383, which is -603, with a
  // pan value of 0. Pan 32767 gives a volume value of 0 and a pan value of 10000.
  const int32_t p = sound->pan;
  int32_t pan_value, weight;
  if (p >= 0) {
    pan_value = -quav_dsound_volume_db(32767 - p);
    weight = p / 2 + 16384;
  } else {
    pan_value = quav_dsound_volume_db(32767 + p);
    weight = -p / 2 + 16384;
  }
  // The volume is stored as the caller gave it, without a range check, so the product needs 64
  // bits. A negative result ends as -10000, silence.
  int64_t scaled = static_cast<int64_t>(sound->volume) * weight / 32768;
  if (scaled > INT32_MAX) scaled = INT32_MAX;
  if (scaled < INT32_MIN) scaled = INT32_MIN;
  const int32_t volume_value = quav_dsound_volume_db(static_cast<int32_t>(scaled));
  if (host_sound_buffer_set_volume(sound->buffer, volume_value) != HOST_SOUND_OK) return 0;
  if (host_sound_buffer_set_pan(sound->buffer, pan_value) != HOST_SOUND_OK) return 0;
  return 1;
}

// Also clears up a half-made sound from dsound_sound_create, so buffer and copy may each be null
// here.
void dsound_sound_free(quav_sound* handle) {
  quav_dsound_sound* sound = sound_of(handle);
  if (sound->buffer) host_sound_buffer_release(sound->buffer);
  copy_release(sound->copy);
  std::free(sound);
}

quav_audio_device* dsound_open(quav_window*) {
  auto* device = static_cast<quav_dsound_device*>(std::calloc(1, sizeof(quav_dsound_device)));
  if (!device) return nullptr;
  device->output = host_sound_device_open();
  if (!device->output) {
    std::free(device);
    return nullptr;
  }
  return reinterpret_cast<quav_audio_device*>(device);
}

void dsound_close(quav_audio_device* handle) {
  quav_dsound_device* device = device_of(handle);
  host_sound_device_close(device->output);
  std::free(device);
}

// The host device mixes by itself, so there is nothing to feed.
int dsound_update(quav_audio_device*) { return 1; }

quav_sound* dsound_sound_create(quav_audio_device* handle, int32_t bytes, const uint8_t* samples, int32_t rate) {
  if (bytes <= 0 || !samples || rate < 0) return nullptr;
  auto* sound = static_cast<quav_dsound_sound*>(std::calloc(1, sizeof(quav_dsound_sound)));
  if (!sound) return nullptr;
  sound->device = device_of(handle);
  sound->volume = 32767;
  sound->pan = 0;
  sound->copy = copy_create(bytes, samples);
  // Without a copy the buffer stays null from calloc, so the check below catches both failures.
  // Rate 0 selects DEFAULT_RATE and sets the last argument.
  if (sound->copy)
    sound->buffer = host_sound_buffer_create(sound->device->output, static_cast<uint32_t>(bytes),
                                             rate ? rate : DEFAULT_RATE, rate == 0);
  if (!sound->buffer || !buffer_fill(sound)) {
    dsound_sound_free(handle_of(sound));
    return nullptr;
  }
  return handle_of(sound);
}

quav_sound* dsound_sound_duplicate(quav_sound* handle) {
  quav_dsound_sound* source = sound_of(handle);
  auto* sound = static_cast<quav_dsound_sound*>(std::calloc(1, sizeof(quav_dsound_sound)));
  if (!sound) return nullptr;
  sound->device = source->device;
  sound->flags = source->flags & QUAV_DSOUND_LOOP;
  sound->volume = source->volume;
  sound->pan = source->pan;
  sound->buffer = host_sound_buffer_duplicate(source->buffer);
  if (!sound->buffer) {
    std::free(sound);
    return nullptr;
  }
  // The reference is taken only once nothing can fail any more, which is why the failure path
  // above frees just the record. A later write through either sound changes the copy both refill
  // from.
  sound->copy = source->copy;
  ++sound->copy->references;
  return handle_of(sound);
}

int dsound_sound_play(quav_sound* handle) {
  quav_dsound_sound* sound = sound_of(handle);
  // Every play starts from the beginning, also when the sound is already running.
  host_sound_buffer_set_position(sound->buffer, 0);
  int result = host_sound_buffer_play(sound->buffer, sound->flags & QUAV_DSOUND_LOOP);
  if (result == HOST_SOUND_OK) return 1;
  if (result == HOST_SOUND_LOST) buffer_fill(sound);  // restores it; the next play sounds
  return 0;
}

int dsound_sound_stop(quav_sound* handle) {
  return host_sound_buffer_stop(sound_of(handle)->buffer) == HOST_SOUND_OK;
}

int dsound_sound_set_rate(quav_sound* handle, int32_t rate) {
  return host_sound_buffer_set_frequency(sound_of(handle)->buffer, rate) == HOST_SOUND_OK;
}

int dsound_sound_set_volume(quav_sound* handle, int32_t volume) {
  quav_dsound_sound* sound = sound_of(handle);
  sound->volume = volume;
  return apply_volume_and_pan(sound);
}

int dsound_sound_set_pan(quav_sound* handle, int32_t pan) {
  quav_dsound_sound* sound = sound_of(handle);
  // The limits are symmetric so that 32767 - p and 32767 + p in apply_volume_and_pan stay within
  // 0..65534 and the weight never exceeds 32767.
  sound->pan = pan < -32767 ? -32767 : pan > 32767 ? 32767 : pan;
  return apply_volume_and_pan(sound);
}

int dsound_sound_set_loop(quav_sound* handle, int32_t loop) {
  quav_dsound_sound* sound = sound_of(handle);
  // Changes the flag alone; the host hears of it at the next play, so a sound already playing goes
  // on as it was started.
  sound->flags = static_cast<uint8_t>(loop ? sound->flags | QUAV_DSOUND_LOOP : sound->flags & ~QUAV_DSOUND_LOOP);
  return 1;
}

int32_t dsound_sound_position(quav_sound* handle) {
  uint32_t position = 0;
  // A failed query reads as 0, the same as a sound at its start.
  if (host_sound_buffer_position(sound_of(handle)->buffer, &position) != HOST_SOUND_OK) return 0;
  return static_cast<int32_t>(position);
}

int dsound_sound_write(quav_sound* handle, int32_t bytes, const uint8_t* samples, int32_t position) {
  if (bytes < 0 || (bytes > 0 && !samples)) return 0;
  if (bytes == 0) return 1;
  quav_dsound_sound* sound = sound_of(handle);
  int64_t at, count;
  quav_sample_buffer_write(sound->copy, bytes, samples, position, &at, &count);
  // When fewer bytes are kept than were given, the last ones count: of 1000 bytes with count 600
  // the first 400 are skipped, so the buffer gets the same bytes as the copy.
  samples += bytes - count;

  // A lost buffer stays lost: the copy holds the bytes and the next play restores and refills it.
  uint8_t *first, *second;
  uint32_t first_bytes, second_bytes;
  if (host_sound_buffer_lock(sound->buffer, static_cast<uint32_t>(at), static_cast<uint32_t>(count), &first,
                             &first_bytes, &second, &second_bytes) != HOST_SOUND_OK)
    return 0;
  std::memcpy(first, samples, first_bytes);
  if (second) std::memcpy(second, samples + first_bytes, second_bytes);
  host_sound_buffer_unlock(sound->buffer);
  return 1;
}

}  // namespace

int32_t quav_dsound_volume_db(int32_t x) {
  if (!decibel_table_built) build_decibel_table();
  if (x < 0) return -10000;
  if (x > 32767) return 0;
  // Each table step spans 32 amplitudes; f is the distance into it. For x = 16, i is 0 and f is
  // 16: -10000 + ((3980 * 16) >> 5) = -8010. The table never falls, so the shifted product is not
  // negative.
  const int32_t i = x >> 5, f = x & 31;
  return decibel_table[i] + (((decibel_table[i + 1] - decibel_table[i]) * f) >> 5);
}

// Filled by position: the order must follow the fields of quav_audio_driver. Neighbours such as
// set_rate and set_volume share a signature, so swapping them would still compile.
const quav_audio_driver quav_dsound_driver = {
    dsound_open,
    nullptr,
    dsound_close,
    dsound_update,
    nullptr,
    dsound_sound_create,
    dsound_sound_duplicate,
    dsound_sound_free,
    dsound_sound_play,
    dsound_sound_stop,
    dsound_sound_set_rate,
    dsound_sound_set_volume,
    dsound_sound_set_pan,
    dsound_sound_set_loop,
    dsound_sound_position,
    dsound_sound_write,
};
