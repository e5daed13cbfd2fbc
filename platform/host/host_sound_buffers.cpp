// The host's secondary sound buffers over one SDL audio device whose callback mixes them with float gains.
#include "platform/host/host_sound_buffers.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Mixes 8-bit mono buffers into 16-bit stereo. SDL's audio thread enters through device_callback,
// and mix_unlocked walks the device's buffer list and moves each playing cursor. Callers change
// the list, cursors and settings under the same SDL device lock, taken by device_lock for one
// scope or held from host_sound_buffer_lock to host_sound_buffer_unlock. Duplicates share counted
// sample memory but have their own cursor and settings. Release every buffer before closing the
// device, since release locks the device it was made on.
constexpr int32_t OUTPUT_RATE = 44100;
constexpr uint16_t OUTPUT_FRAMES = 512;  // per callback

// Sample memory shared by a buffer and its duplicates.
struct buffer_memory {
  // The number of buffers pointing here, 1 at creation; the release that brings it to 0 deletes
  // the memory.
  int32_t references;
  uint32_t bytes;
  std::unique_ptr<uint8_t[]> data;
};

// 10^(hundredths of a decibel / 2000); -10000 and below is silence.
float gain_of(int32_t hundredths_db) {
  if (hundredths_db <= HOST_SOUND_VOLUME_MIN) return 0.0f;
  // For example, 0 gives 1.0, -600 about 0.50 and -2000 gives 0.1.
  return static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
}

}  // namespace

// The list does not own its buffers: closing deletes the device but not them. The callback walks
// the list, so it may change only under the device lock.
struct host_sound_device {
  SDL_AudioDeviceID id;
  int32_t rate;
  std::vector<host_sound_buffer*> buffers;  // every buffer made on it, in creation order
  std::vector<float> left, right;           // mixing space for one call
};

struct host_sound_buffer {
  host_sound_device* device;
  buffer_memory* memory;
  uint64_t cursor;         // play position in samples, 32.32 fixed point, < bytes
  int32_t frequency;       // samples per second, > 0
  int32_t volume;          // -10000..0
  int32_t pan;             // -10000..10000
  bool frequency_control;  // set_frequency allowed
  bool playing;
  bool loop;
  bool lost;               // memory discarded; play and lock refuse until restored
};

namespace {

// Keeps the audio callback out for the length of a scope, early returns included. Copying is
// deleted because a copy's destructor would unlock a second time.
class device_lock {
 public:
  explicit device_lock(host_sound_device* device) : id_(device->id) { SDL_LockAudioDevice(id_); }
  ~device_lock() { SDL_UnlockAudioDevice(id_); }
  device_lock(const device_lock&) = delete;
  device_lock& operator=(const device_lock&) = delete;

 private:
  SDL_AudioDeviceID id_;
};

// Runs with the device lock held (SDL holds it around the callback).
void mix_unlocked(host_sound_device* device, int16_t* out, uint32_t frames) {
  // Clears the sums of the previous call and fits them to this one; the vectors keep their
  // capacity, so calls of the same size do not allocate again.
  device->left.assign(frames, 0.0f);
  device->right.assign(frames, 0.0f);
  for (host_sound_buffer* b : device->buffers) {
    if (!b->playing || b->lost) continue;
    const float gain = gain_of(b->volume);
    // Pan only weakens the far side: 1000 leaves the right at the buffer's gain and multiplies the
    // left by gain_of(-1000), about 0.32.
    const float left_gain = gain * (b->pan > 0 ? gain_of(-b->pan) : 1.0f);
    const float right_gain = gain * (b->pan < 0 ? gain_of(b->pan) : 1.0f);
    const uint8_t* data = b->memory->data.get();
    const uint64_t end = static_cast<uint64_t>(b->memory->bytes) << 32;
    // Source samples per output frame in 32.32 fixed point: 22050 Hz into 44100 gives 0x80000000,
    // half a sample, so each sample is heard twice.
    const uint64_t step = (static_cast<uint64_t>(b->frequency) << 32) / static_cast<uint64_t>(device->rate);
    for (uint32_t i = 0; i < frames; ++i) {
      // Samples are unsigned with their middle at 128: 0 becomes -128 and 255 becomes 127. The
      // cursor's whole part picks the sample, with no interpolation.
      const float s = static_cast<float>(static_cast<int32_t>(data[b->cursor >> 32]) - 128);
      device->left[i] += s * left_gain;
      device->right[i] += s * right_gain;
      b->cursor += step;
      if (b->cursor >= end) {
        if (!b->loop) {
          // A buffer that ran out is also rewound, so the next play starts from its beginning.
          b->playing = false;
          b->cursor = 0;
          break;
        }
        // Keeps the overshoot with its fraction, so loops do not drift; the remainder also holds
        // when one step is longer than the whole buffer.
        b->cursor %= end;
      }
    }
  }
  for (uint32_t i = 0; i < frames; ++i) {
    for (int side = 0; side < 2; ++side) {
      // 256 takes the 8-bit range to 16 bits. Sums are cut only here: one sample of 127 gives
      // 32512, two together 65024, which becomes 32767.
      float v = std::nearbyint((side ? device->right[i] : device->left[i]) * 256.0f);
      out[2 * i + side] = static_cast<int16_t>(v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v);
    }
  }
}

void device_callback(void* user, Uint8* stream, int length) {
  auto* device = static_cast<host_sound_device*>(user);
  // The length is in bytes, and a frame is two 16-bit samples, so 4 bytes.
  mix_unlocked(device, reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
}

}  // namespace

host_sound_device* host_sound_device_open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  auto* device = new (std::nothrow) host_sound_device;
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = OUTPUT_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = OUTPUT_FRAMES;
  want.callback = device_callback;
  want.userdata = device;
  SDL_AudioSpec have{};
  device->rate = OUTPUT_RATE;
  // The last 0 allows SDL no change of format, so it converts for the hardware itself and the rate
  // stored above stays true. The device opens paused, so the callback starts only after the id is
  // stored.
  device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device->id) {
    delete device;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(device->id, 0);
  return device;
}

void host_sound_device_close(host_sound_device* device) {
  // Closing comes first because it ends the callback, which uses the device deleted next.
  SDL_CloseAudioDevice(device->id);
  delete device;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int32_t host_sound_device_rate(host_sound_device* device) { return device->rate; }

void host_sound_device_hold(host_sound_device* device, int hold) { SDL_PauseAudioDevice(device->id, hold ? 1 : 0); }

void host_sound_device_mix(host_sound_device* device, int16_t* out, uint32_t frames) {
  // Keeps the callback from using the same cursors and mixing space during a mix by hand.
  device_lock hold(device);
  mix_unlocked(device, out, frames);
}

void host_sound_device_lose(host_sound_device* device) {
  device_lock hold(device);
  for (host_sound_buffer* b : device->buffers) {
    b->lost = true;
    b->playing = false;
    // Memory shared by duplicates is cleared once for each of them, with the same result.
    std::memset(b->memory->data.get(), 0, b->memory->bytes);
  }
}

host_sound_buffer* host_sound_buffer_create(host_sound_device* device, uint32_t bytes, int32_t rate,
                                            int frequency_control) {
  if (bytes == 0 || rate <= 0) return nullptr;
  auto* memory = new (std::nothrow) buffer_memory{1, bytes, std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes])};
  auto* buffer = new (std::nothrow) host_sound_buffer{};
  // Any of the three allocations may have failed; deleting null does nothing, so one branch cleans
  // up after every combination.
  if (!memory || !memory->data || !buffer) {
    delete memory;
    delete buffer;
    return nullptr;
  }
  // 128 is the zero level of unsigned samples, so an unfilled buffer plays as silence.
  std::memset(memory->data.get(), 128, bytes);
  buffer->device = device;
  buffer->memory = memory;
  buffer->frequency = rate;
  buffer->frequency_control = frequency_control != 0;
  // Once in the list the buffer is visible to the callback, so its fields are filled in before
  // this.
  device_lock hold(device);
  device->buffers.push_back(buffer);
  return buffer;
}

host_sound_buffer* host_sound_buffer_duplicate(host_sound_buffer* source) {
  auto* buffer = new (std::nothrow) host_sound_buffer{};
  if (!buffer) return nullptr;
  device_lock hold(source->device);
  buffer->device = source->device;
  buffer->memory = source->memory;
  ++buffer->memory->references;
  buffer->frequency = source->frequency;
  buffer->volume = source->volume;
  buffer->pan = source->pan;
  buffer->frequency_control = source->frequency_control;
  // The lost flag belongs to each buffer, not to the shared memory: a duplicate of a lost buffer
  // must be restored on its own.
  buffer->lost = source->lost;
  source->device->buffers.push_back(buffer);
  return buffer;
}

void host_sound_buffer_release(host_sound_buffer* buffer) {
  host_sound_device* device = buffer->device;
  {
    // Off the list first, under the lock, so the callback cannot be reading the buffer or its
    // memory when they are deleted below.
    device_lock hold(device);
    std::erase(device->buffers, buffer);
  }
  if (--buffer->memory->references == 0) delete buffer->memory;
  delete buffer;
}

int host_sound_buffer_lock(host_sound_buffer* buffer, uint32_t offset, uint32_t bytes, uint8_t** first,
                           uint32_t* first_bytes, uint8_t** second, uint32_t* second_bytes) {
  const uint32_t size = buffer->memory->bytes;
  if (offset >= size || bytes == 0 || bytes > size) return HOST_SOUND_FAILED;
  // Locked by hand, not by device_lock, because on success the lock must outlive this call until
  // host_sound_buffer_unlock. The failing returns leave it free, so they need no unlock.
  SDL_LockAudioDevice(buffer->device->id);
  if (buffer->lost) {
    SDL_UnlockAudioDevice(buffer->device->id);
    return HOST_SOUND_LOST;
  }
  // With a size of 1000, offset 900 and 300 bytes, the first region is 100 bytes from 900 and the
  // second 200 bytes from the start.
  uint8_t* data = buffer->memory->data.get();
  *first = data + offset;
  *first_bytes = bytes < size - offset ? bytes : size - offset;
  *second_bytes = bytes - *first_bytes;
  *second = *second_bytes ? data : nullptr;
  return HOST_SOUND_OK;
}

void host_sound_buffer_unlock(host_sound_buffer* buffer) { SDL_UnlockAudioDevice(buffer->device->id); }

int host_sound_buffer_restore(host_sound_buffer* buffer) {
  device_lock hold(buffer->device);
  // The memory was cleared but never freed, so only the flag changes; the buffer stays stopped
  // with its cursor where it was.
  buffer->lost = false;
  return HOST_SOUND_OK;
}

int host_sound_buffer_play(host_sound_buffer* buffer, int loop) {
  device_lock hold(buffer->device);
  if (buffer->lost) return HOST_SOUND_LOST;
  // The cursor is left alone: on a buffer already playing this only changes the loop flag.
  buffer->loop = loop != 0;
  buffer->playing = true;
  return HOST_SOUND_OK;
}

int host_sound_buffer_stop(host_sound_buffer* buffer) {
  device_lock hold(buffer->device);
  // The cursor stays, so a later play resumes from here.
  buffer->playing = false;
  return HOST_SOUND_OK;
}

int host_sound_buffer_playing(host_sound_buffer* buffer) {
  device_lock hold(buffer->device);
  return buffer->playing;
}

int host_sound_buffer_set_position(host_sound_buffer* buffer, uint32_t position) {
  // The mixer reads at the cursor without a check of its own, so it must stay below the size. The
  // size never changes after creation and needs no lock.
  if (position >= buffer->memory->bytes) return HOST_SOUND_FAILED;
  device_lock hold(buffer->device);
  buffer->cursor = static_cast<uint64_t>(position) << 32;
  return HOST_SOUND_OK;
}

int host_sound_buffer_position(host_sound_buffer* buffer, uint32_t* position) {
  device_lock hold(buffer->device);
  *position = static_cast<uint32_t>(buffer->cursor >> 32);
  return HOST_SOUND_OK;
}

int host_sound_buffer_set_frequency(host_sound_buffer* buffer, int32_t rate) {
  // A rate of 0 would give a step of 0, and the buffer would play one sample without end.
  if (!buffer->frequency_control || rate <= 0) return HOST_SOUND_FAILED;
  device_lock hold(buffer->device);
  buffer->frequency = rate;
  return HOST_SOUND_OK;
}

int host_sound_buffer_set_volume(host_sound_buffer* buffer, int32_t volume) {
  if (volume < HOST_SOUND_VOLUME_MIN || volume > 0) return HOST_SOUND_FAILED;
  device_lock hold(buffer->device);
  buffer->volume = volume;
  return HOST_SOUND_OK;
}

int host_sound_buffer_set_pan(host_sound_buffer* buffer, int32_t pan) {
  if (pan < HOST_SOUND_PAN_LEFT || pan > HOST_SOUND_PAN_RIGHT) return HOST_SOUND_FAILED;
  device_lock hold(buffer->device);
  buffer->pan = pan;
  return HOST_SOUND_OK;
}

int32_t host_sound_buffer_volume(host_sound_buffer* buffer) { return buffer->volume; }
int32_t host_sound_buffer_pan(host_sound_buffer* buffer) { return buffer->pan; }
