// The host's secondary sound buffers: 8-bit mono buffers in memory, each with its own play cursor, loop flag,
// frequency, volume and pan, mixed together into one SDL audio device.
#pragma once
#include <cstdint>

struct host_sound_device;
struct host_sound_buffer;

// Results of the buffer calls.
enum : int {
  HOST_SOUND_FAILED = 0,
  HOST_SOUND_OK = 1,
  HOST_SOUND_LOST = -1,  // the buffer's memory was discarded: restore it, then fill it again
};

constexpr int32_t HOST_SOUND_VOLUME_MIN = -10000;  // hundredths of a decibel; this far down is silence
constexpr int32_t HOST_SOUND_PAN_LEFT = -10000;    // the right side attenuated by 100 dB
constexpr int32_t HOST_SOUND_PAN_RIGHT = 10000;    // the left side attenuated by 100 dB

// Opens the default output (signed 16-bit stereo), mixing every playing buffer; null when there is none.
host_sound_device* host_sound_device_open();
// Closes the output; its buffers must have been released.
void host_sound_device_close(host_sound_device* device);
int32_t host_sound_device_rate(host_sound_device* device);  // frames per second of the output
// Holds the output (1): the device takes nothing, cursors stand still and host_sound_device_mix may be called by hand.
void host_sound_device_hold(host_sound_device* device, int hold);
// Mixes the next frames of every playing buffer into out (frames x left, right), moving their cursors on.
void host_sound_device_mix(host_sound_device* device, int16_t* out, uint32_t frames);
// Discards the memory of every buffer and stops them, as when another program takes the sound device.
void host_sound_device_lose(host_sound_device* device);

// A stopped buffer of bytes 8-bit mono samples at rate Hz (> 0); frequency_control lets its rate change later.
host_sound_buffer* host_sound_buffer_create(host_sound_device* device, uint32_t bytes, int32_t rate, int frequency_control);
// A new buffer over the same memory, with the source's format, frequency, volume and pan; stopped at 0.
host_sound_buffer* host_sound_buffer_duplicate(host_sound_buffer* buffer);
void host_sound_buffer_release(host_sound_buffer* buffer);

// Opens bytes (1..size) at offset (< size) for writing, wrapping at the end: the first region runs from offset,
// the second (null and 0 unless the region wraps) from the start. Playing goes on; the mixing waits for the unlock.
int host_sound_buffer_lock(host_sound_buffer* buffer, uint32_t offset, uint32_t bytes, uint8_t** first,
                           uint32_t* first_bytes, uint8_t** second, uint32_t* second_bytes);
void host_sound_buffer_unlock(host_sound_buffer* buffer);
int host_sound_buffer_restore(host_sound_buffer* buffer);  // its memory is back, with undefined contents

int host_sound_buffer_play(host_sound_buffer* buffer, int loop);  // from the cursor; loop 0 stops at the end
int host_sound_buffer_stop(host_sound_buffer* buffer);
int host_sound_buffer_playing(host_sound_buffer* buffer);  // 1 while playing
int host_sound_buffer_set_position(host_sound_buffer* buffer, uint32_t position);
int host_sound_buffer_position(host_sound_buffer* buffer, uint32_t* position);  // the play cursor in bytes
int host_sound_buffer_set_frequency(host_sound_buffer* buffer, int32_t rate);  // needs frequency control; rate > 0
int host_sound_buffer_set_volume(host_sound_buffer* buffer, int32_t volume);   // -10000..0
int host_sound_buffer_set_pan(host_sound_buffer* buffer, int32_t pan);         // -10000..10000
int32_t host_sound_buffer_volume(host_sound_buffer* buffer);
int32_t host_sound_buffer_pan(host_sound_buffer* buffer);
