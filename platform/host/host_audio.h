// The host's wave output: an SDL audio device fed from a queue of fragments, and the thread that feeds it.
#pragma once
#include <cstddef>
#include <cstdint>

struct host_wave_out;
struct host_audio_thread;

// One fragment handed to the device; the driver owns the record and its data.
struct host_wave_fragment {
  uint8_t* data;     // length bytes of unsigned 8-bit frames
  uint32_t length;   // bytes
  uint64_t end;      // the device's byte count once this fragment has played; set by host_wave_out_write
  uint32_t flags;    // HOST_FRAGMENT_*
};

enum : uint32_t {
  HOST_FRAGMENT_PREPARED = 1,
  HOST_FRAGMENT_QUEUED = 2,  // written and not yet known to be done
};

// Describes the default output: its channel count (1 or 2) and a name. 0 when there is no audio output.
int host_wave_out_caps(int32_t* channels, char* name, size_t name_size);
// Opens the default output for unsigned 8-bit frames of channels (1 or 2) at rate Hz, playing; null on failure.
host_wave_out* host_wave_out_open(int32_t rate, int32_t channels);
void host_wave_out_close(host_wave_out* out);
int host_wave_out_prepare(host_wave_out* out, host_wave_fragment* fragment);    // 0 on failure
void host_wave_out_unprepare(host_wave_out* out, host_wave_fragment* fragment);
int host_wave_out_write(host_wave_out* out, host_wave_fragment* fragment);      // queues it; 0 on failure
// 1 when the device has played the fragment: the bytes still queued have fallen below its end.
int host_wave_out_done(host_wave_out* out, host_wave_fragment* fragment);
// Drops everything queued, so every written fragment counts as done.
void host_wave_out_reset(host_wave_out* out);
// Holds the device (1) so that it takes no more bytes, as a stalled sound card would, or lets it run again (0).
void host_wave_out_hold(host_wave_out* out, int hold);

// Runs fn(arg) on a new thread with an ordinary stack; null when the thread cannot be made.
host_audio_thread* host_audio_thread_start(void (*fn)(void*), void* arg);
// Waits for the thread to return and frees its record.
void host_audio_thread_join(host_audio_thread* thread);
