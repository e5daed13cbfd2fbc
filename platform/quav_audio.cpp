// The audio front end over the driver table: picks a driver, remembers it and passes every call to it.
#include "platform/quav_audio.h"

#include "platform/quav_dsound.h"
#include "platform/quav_options.h"
#include "platform/quav_readback.h"
#include "platform/quav_waveout.h"

namespace {

// Routes sound calls through one shared pointer to the driver whose device is open. Opening sets
// it only after a driver has returned a device and closing clears it, so it doubles as the mark
// that a device is open. Outside that span the calls give a neutral value without reaching a
// driver. Sounds are passed on without a check of which driver made them, so a sound must be used
// only while its own driver is current.
const quav_audio_driver* current_driver = nullptr;  // the driver of the open device; null when none is open

}  // namespace

const quav_audio_driver* quav_audio_current_driver() { return current_driver; }

quav_audio_device* quav_audio_open(quav_window* window) {
  if (current_driver) return nullptr;
  if (quav_option_bool("dsnd", 1)) {
    // The pointer is set only once open has given a device, so a failure here leaves the way free
    // for waveOut below.
    if (quav_audio_device* device = quav_dsound_driver.open(window)) {
      current_driver = &quav_dsound_driver;
      return device;
    }
  }
  if (quav_option_bool("waveout", 1)) {
    if (quav_audio_device* device = quav_waveout_driver.open(window)) {
      current_driver = &quav_waveout_driver;
      return device;
    }
  }
  return nullptr;
}

quav_audio_device* quav_audio_open_readback(quav_window* window, int32_t rate, int32_t block_frames) {
  if (current_driver) return nullptr;  // one device at a time: a second one would orphan the first
  // No option is asked and no other driver is tried: the caller wants this one or nothing.
  quav_audio_device* device = quav_readback_driver.open_readback(window, rate, block_frames);
  if (device) current_driver = &quav_readback_driver;
  return device;
}

void quav_audio_close(quav_audio_device* device) {
  if (!current_driver) return;
  // The pointer is cleared after the call that goes through it; from then on another open can
  // succeed.
  current_driver->close(device);
  current_driver = nullptr;
}

int quav_audio_update(quav_audio_device* device) {
  // Having no device counts as a good update, so a game running without sound gets 1 as well.
  if (!current_driver) return 1;
  return current_driver->update(device);
}

const uint8_t* quav_audio_read_back(quav_audio_device* device) {
  // A driver may leave this slot null, so the slot is tested as well as the driver.
  if (!current_driver || !current_driver->read_back) return nullptr;
  return current_driver->read_back(device);
}

quav_sound* quav_sound_create(quav_audio_device* device, int32_t bytes, const uint8_t* samples, int32_t rate) {
  if (!current_driver) return nullptr;
  return current_driver->sound_create(device, bytes, samples, rate);
}

quav_sound* quav_sound_duplicate(quav_sound* sound) {
  if (!current_driver || !sound) return nullptr;
  return current_driver->sound_duplicate(sound);
}

void quav_sound_free(quav_sound* sound) {
  if (current_driver && sound) current_driver->sound_free(sound);
}

// A 0 may mean no open device, a null sound or the driver's own answer; the caller cannot tell
// which.
int quav_sound_play(quav_sound* sound) { return current_driver && sound ? current_driver->play(sound) : 0; }
int quav_sound_stop(quav_sound* sound) { return current_driver && sound ? current_driver->stop(sound) : 0; }

int quav_sound_set_rate(quav_sound* sound, int32_t rate) {
  return current_driver && sound ? current_driver->set_rate(sound, rate) : 0;
}

int quav_sound_set_volume(quav_sound* sound, int32_t volume) {
  return current_driver && sound ? current_driver->set_volume(sound, volume) : 0;
}

int quav_sound_set_pan(quav_sound* sound, int32_t pan) {
  return current_driver && sound ? current_driver->set_pan(sound, pan) : 0;
}

int quav_sound_set_loop(quav_sound* sound, int32_t loop) {
  return current_driver && sound ? current_driver->set_loop(sound, loop) : 0;
}

// A sound at its first byte also gives 0, so 0 alone does not prove that it has stopped.
int32_t quav_sound_position(quav_sound* sound) { return current_driver && sound ? current_driver->position(sound) : 0; }

int quav_sound_write(quav_sound* sound, int32_t bytes, const uint8_t* samples, int32_t position) {
  return current_driver && sound ? current_driver->write(sound, bytes, samples, position) : 0;
}
