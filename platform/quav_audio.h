// The audio front end: the table of driver operations, the current driver, and the calls that pass through to it.
#pragma once
#include <cstdint>

struct quav_window;

// The open output: each driver's own state record behind an opaque handle. At most one is open at a time.
struct quav_audio_device;
// One sound of the current driver. Samples are 8-bit unsigned mono PCM, 128 being silence.
struct quav_sound;

// The sixteen operations of one driver, in slot order; a null slot is an operation the driver does not offer.
struct quav_audio_driver {
  quav_audio_device* (*open)(quav_window* window);                                          // 0: null on failure
  quav_audio_device* (*open_readback)(quav_window* window, int32_t rate, int32_t frames);  // 1: rate in Hz, block in frames
  void (*close)(quav_audio_device* device);                                                 // 2
  int (*update)(quav_audio_device* device);                                                 // 3: always 1
  const uint8_t* (*read_back)(quav_audio_device* device);                                   // 4: the block just mixed
  quav_sound* (*sound_create)(quav_audio_device* device, int32_t bytes, const uint8_t* samples, int32_t rate);  // 5
  quav_sound* (*sound_duplicate)(quav_sound* sound);                                        // 6
  void (*sound_free)(quav_sound* sound);                                                    // 7
  int (*play)(quav_sound* sound);                                                           // 8
  int (*stop)(quav_sound* sound);                                                           // 9
  int (*set_rate)(quav_sound* sound, int32_t rate);                                         // 10: samples per second
  int (*set_volume)(quav_sound* sound, int32_t volume);                                     // 11: 0..32767
  int (*set_pan)(quav_sound* sound, int32_t pan);                                           // 12: -32768 left .. 32767 right
  int (*set_loop)(quav_sound* sound, int32_t loop);                                         // 13: always 1
  int32_t (*position)(quav_sound* sound);                                                   // 14: bytes, 0 when not playing
  int (*write)(quav_sound* sound, int32_t bytes, const uint8_t* samples, int32_t position);  // 15: wraps at the end
};

// The driver whose device is open, or null.
const quav_audio_driver* quav_audio_current_driver();

// Opens DirectSound (option "dsnd", default on), else waveOut (option "waveout", default on); null when a device is
// already open or neither opens (the game then runs without sound).
quav_audio_device* quav_audio_open(quav_window* window);
// Opens the readback mixer: rate in Hz, block length in frames; null when a device is already open or it fails.
quav_audio_device* quav_audio_open_readback(quav_window* window, int32_t rate, int32_t block_frames);
// Closes the open device through the current driver; nothing happens when none is open.
void quav_audio_close(quav_audio_device* device);
// The per-frame hook; 1.
int quav_audio_update(quav_audio_device* device);
// Mixes and returns one block (readback only): frames of unsigned 8-bit left, right; valid until the next call.
// Null for drivers that play to a device.
const uint8_t* quav_audio_read_back(quav_audio_device* device);

// Sound operations of the current driver. Without an open device they do nothing and give null or 0.
// rate: the samples' rate in Hz, 0 for the output's own rate (only such a sound may change its rate later).
quav_sound* quav_sound_create(quav_audio_device* device, int32_t bytes, const uint8_t* samples, int32_t rate);
quav_sound* quav_sound_duplicate(quav_sound* sound);  // shares the samples
void quav_sound_free(quav_sound* sound);              // null does nothing
int quav_sound_play(quav_sound* sound);               // (re)starts from the first sample
int quav_sound_stop(quav_sound* sound);
int quav_sound_set_rate(quav_sound* sound, int32_t rate);  // a rate of 0 or below is refused
int quav_sound_set_volume(quav_sound* sound, int32_t volume);
int quav_sound_set_pan(quav_sound* sound, int32_t pan);
int quav_sound_set_loop(quav_sound* sound, int32_t loop);
int32_t quav_sound_position(quav_sound* sound);
// Copies bytes into the sound's data at position, continuing at its start; a write longer than the sound keeps its
// last bytes, the position advancing by the count dropped.
int quav_sound_write(quav_sound* sound, int32_t bytes, const uint8_t* samples, int32_t position);
