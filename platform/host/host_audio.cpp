// The host's wave output over an SDL audio device in queue mode, and the feeding thread over std::thread.
#include "platform/host/host_audio.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>

// Plays sound by queueing fragments on an SDL device and works out which have been played from
// byte counts, since no callback reports it. A fragment is prepared, written, then polled until
// done; its end position in the stream of written bytes is compared with what SDL has already
// taken from its queue. Each successful open holds one reference on SDL's audio subsystem, which
// closing gives back. The feeding thread is a separate heap record, freed by joining it.
struct host_wave_out {
  SDL_AudioDeviceID device;
  std::atomic<uint64_t> written;  // bytes queued since open
};

struct host_audio_thread {
  std::thread thread;
};

int host_wave_out_caps(int32_t* channels, char* name, size_t name_size) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  char* default_name = nullptr;
  SDL_AudioSpec spec{};
  if (SDL_GetDefaultAudioInfo(&default_name, &spec, 0) == 0) {
    *channels = spec.channels >= 2 ? 2 : 1;
  } else {
    *channels = 2;  // the output does not say: SDL mixes stereo down when it must
    // This string belongs to SDL, so it is copied into name before the subsystem is released
    // below.
    const char* listed = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
    const char* driver = SDL_GetCurrentAudioDriver();
    std::snprintf(name, name_size, "%s", listed ? listed : driver ? driver : "sound output");
  }
  if (default_name) {
    std::snprintf(name, name_size, "%s", default_name);
    SDL_free(default_name);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return 1;
}

host_wave_out* host_wave_out_open(int32_t rate, int32_t channels) {
  if (rate <= 0 || (channels != 1 && channels != 2)) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_U8;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 256;
  SDL_AudioSpec have{};
  // Passing 0 for allowed changes makes SDL convert to the hardware's format itself, so callers
  // can count on unsigned 8-bit samples at the requested rate and channels.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  auto* out = device ? new (std::nothrow) host_wave_out : nullptr;
  if (!out) {
    if (device) SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  out->device = device;
  out->written = 0;
  // SDL opens devices paused; without this call the queue would never drain and no fragment would
  // become done.
  SDL_PauseAudioDevice(device, 0);
  return out;
}

void host_wave_out_close(host_wave_out* out) {
  SDL_CloseAudioDevice(out->device);
  delete out;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int host_wave_out_prepare(host_wave_out*, host_wave_fragment* fragment) {
  if (!fragment->data || fragment->length == 0) return 0;
  fragment->flags = HOST_FRAGMENT_PREPARED;
  return 1;
}

void host_wave_out_unprepare(host_wave_out*, host_wave_fragment* fragment) { fragment->flags = 0; }

int host_wave_out_write(host_wave_out* out, host_wave_fragment* fragment) {
  if (!(fragment->flags & HOST_FRAGMENT_PREPARED)) return 0;
  if (SDL_QueueAudio(out->device, fragment->data, fragment->length) != 0) return 0;
  fragment->end = out->written += fragment->length;
  fragment->flags |= HOST_FRAGMENT_QUEUED;
  return 1;
}

int host_wave_out_done(host_wave_out* out, host_wave_fragment* fragment) {
  if (!(fragment->flags & HOST_FRAGMENT_QUEUED)) return 1;
  // Two 256-byte fragments end at 256 and 512. With 300 bytes still queued, 212 are played and
  // neither is done; with 200 queued, 312 are played and the first is done.
  uint64_t played = out->written - SDL_GetQueuedAudioSize(out->device);
  if (played < fragment->end) return 0;
  fragment->flags &= ~HOST_FRAGMENT_QUEUED;
  return 1;
}

// Emptying the queue makes played equal written, so every outstanding fragment reports done at its
// next poll.
void host_wave_out_reset(host_wave_out* out) { SDL_ClearQueuedAudio(out->device); }

void host_wave_out_hold(host_wave_out* out, int hold) { SDL_PauseAudioDevice(out->device, hold ? 1 : 0); }

host_audio_thread* host_audio_thread_start(void (*fn)(void*), void* arg) {
  auto* record = new (std::nothrow) host_audio_thread;
  if (!record) return nullptr;
  try {
    record->thread = std::thread(fn, arg);
  } catch (const std::system_error&) {
    delete record;
    return nullptr;
  }
  return record;
}

void host_audio_thread_join(host_audio_thread* thread) {
  // This blocks until the thread's function returns, so the caller must first have made it finish.
  if (thread->thread.joinable()) thread->thread.join();
  delete thread;
}
