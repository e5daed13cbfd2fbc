// One rider's engine sound: the looping streamed sound, its parameter set and the synthesis state, set up at race
// start and synthesised every frame; and the engine sounds of the rider slots.
#pragma once
#include <cstdint>

#include "scene/engine_sound_params.h"

struct bike_record;
struct quav_sound;

constexpr int32_t SYNTH_RATE = 44100;                 // samples per second synthesised
constexpr int32_t SYNTH_LEAD = 4410;                  // samples written ahead of the play position
constexpr int32_t ENGINE_SOUND_MAX_SAMPLES = 8820;    // most samples synthesised by one update
constexpr int32_t ENGINE_SOUND_BUFFER_BYTES = 32768;  // the sound's bytes and the history's values
constexpr int32_t ENGINE_OSCILLATORS = 4;

// Plays one cell's samples stretched to the current firing cycle.
struct engine_oscillator {
  const float* samples;  // the cell's samples; never null once set up
  int32_t sample_count;  // >= 1; reads past the end hold the last sample
  float amplitude;       // blend weight, 0..1
  uint32_t phase;        // sample index * 1024, wrapping at 2^32
  int32_t step;          // phase added per synthesised sample
};

struct engine_sound {
  quav_sound* handle;         // the looping 32768-byte sound; null without audio output (nothing is synthesised)
  engine_sound_params params; // the rider's own copy of its set
  float history[ENGINE_SOUND_BUFFER_BYTES];  // value i is the one synthesised for sound byte i, -16..16
  float level;                // factor on the volume: 1, or 0 while a replayed rider has no more records
  float cycle_frequency;      // firing cycles per second, 5..22050 (10 after set-up)
  int32_t cycle_step;         // rint(cycle_frequency / 44100 * 2^24)
  float previous_rpm;         // the rpm of the previous update (1000 after set-up)
  int32_t write_position;     // next history index to synthesise, 0..32767 (11025 after set-up)
  int32_t cycle_phase;        // 24-bit fraction of the current firing cycle, 0..2^24-1 between samples
  uint32_t cycle_counter;     // firing cycles started so far, wrapping
  engine_oscillator oscillators[ENGINE_OSCILLATORS];
};

// Sets up one rider's engine sound: a new sound on the audio output (when one is open; a sound the record still
// holds is freed first), the synthesis state, the class default set, then the description that goes with the
// graphics name (or, without one, with the bike's skin). A graphics name is used only when it is an "@" name
// without "..". The bike may be null (four-stroke, no description).
void engine_sound_setup(engine_sound* sound, bike_record* bike, const char* graphics_name);

// Synthesises what the sound plays next from the bike's engine speed and load, then sets the sound's rate from
// the Doppler shift between bike and scene_camera, its volume from volume times level and the distance, and its pan
// from the camera's right axis. Nothing happens without a sound handle.
void engine_sound_update(bike_record* bike, engine_sound* sound, float volume);

// The synthesis alone: n (0..ENGINE_SOUND_MAX_SAMPLES) more values into the history from the write position on,
// the rpm moving over them from the previous one to rpm, at the load of torque; the write position ends past them.
void engine_sound_synthesise(engine_sound* sound, int32_t n, float rpm, float torque);
// The newest n (0..ENGINE_SOUND_MAX_SAMPLES) values before the write position as sound bytes: 127 + 127 x value,
// rounded and held to 0..255 (so 0 is written as 127).
void engine_sound_bytes(const engine_sound* sound, int32_t n, uint8_t* bytes);

// The rider slots' engine sounds (slot 0..MAX_RIDERS-1): the slot's record, or null when none is set up.
engine_sound* engine_sound_of_slot(int32_t slot);
// Points the scene's engine sound doors (scene/scene_services.h) at the slot functions below; once at start-up.
void engine_sound_install();
// Sets up the slot's engine sound (making its record on first use).
void engine_sound_slot_setup(int32_t slot, bike_record* bike, const char* graphics_name);
// Frees the slot's sound and record; nothing when it has none.
void engine_sound_slot_free(int32_t slot);
void engine_sound_slot_level(int32_t slot, float level);
// At shutdown, after the slots' sounds: frees every loaded sound table and sample file.
void engine_sound_tables_free();
