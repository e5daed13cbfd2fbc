// The waveOut driver: the software mixer feeding a ring of 64 fragments of 1/64 s to the sound card from its own thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/host/host_audio.h"
#include "platform/quav_audio.h"
#include "platform/quav_mixer.h"

struct quav_mutex;

constexpr int32_t QUAV_WAVEOUT_FRAGMENTS = 64;

// The driver's single record, which is also its device handle; zeroed by each open.
struct quav_waveout_record {
  host_wave_out* device;                           // the open output; null while closed
  std::atomic<uint32_t> fragments_written;         // since open; counted by the audio thread
  int32_t mix_ahead;                               // fragments kept queued, 1..32
  std::atomic<uint8_t> control;                    // QUAV_WAVEOUT_STOP: set by close, cleared as the thread ends
  uint8_t* fragment_memory;                        // QUAV_WAVEOUT_FRAGMENTS fragments of fragment_bytes each
  host_wave_fragment fragments[QUAV_WAVEOUT_FRAGMENTS];
  int32_t fragment_bytes;                          // block_frames times the channel count
  host_audio_thread* thread;                       // the audio thread; null when it was not started
  quav_mutex* lock;                                // held while mixing a block and around every voice operation
  quav_mixer mixer;                                // 8-bit output at the option's rate, stereo as the device
};

enum : uint8_t { QUAV_WAVEOUT_STOP = 1 };

extern quav_waveout_record quav_waveout;
extern const quav_audio_driver quav_waveout_driver;
