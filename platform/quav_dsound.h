// The DirectSound driver: each sound one secondary buffer of the host's sound device, which mixes, pans and resamples.
#pragma once
#include <cstdint>

#include "platform/quav_audio.h"
#include "platform/quav_mixer.h"

struct host_sound_device;
struct host_sound_buffer;

// The device record, allocated by open and freed by close.
struct quav_dsound_device {
  host_sound_device* output;
};

// A sound of this driver.
struct quav_dsound_sound {
  quav_dsound_device* device;
  host_sound_buffer* buffer;
  quav_sample_buffer* copy;  // the sound's data, shared with duplicates; refills a buffer whose memory was lost
  int32_t volume;            // as last set; 32767 at creation
  int32_t pan;               // -32767..32767; 0 at creation
  uint8_t flags;             // QUAV_DSOUND_LOOP
};

enum : uint8_t { QUAV_DSOUND_LOOP = 1 };

// Hundredths of a decibel for a linear amplitude x on the scale 0..32767: -10000 at 0 (and below), 0 at 32767 (and
// above), interpolated between 1025 table entries.
int32_t quav_dsound_volume_db(int32_t x);

extern const quav_audio_driver quav_dsound_driver;
