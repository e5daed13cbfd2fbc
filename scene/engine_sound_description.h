// Engine sound parameter sets: the three built-in sets and their waveforms, the pipe bands, and ".braap"
// descriptions that change a set.
#pragma once
#include "scene/engine_sound_params.h"

struct bike_record;
struct stream;

enum engine_sound_builtin { ENGINE_SOUND_FOUR_STROKE, ENGINE_SOUND_TWO_STROKE, ENGINE_SOUND_FIFTY };

// Builds the built-in waveforms and sets on first use; every later call returns at once.
void engine_sound_builtins_build();
// One of the built-in sets (built first when needed).
const engine_sound_params* engine_sound_builtin_set(engine_sound_builtin which);
// The built-in set of a bike's class: none, four-stroke; "50", the 50 cc set; a class ending in "f", four-stroke;
// any other, two-stroke.
const engine_sound_params* engine_sound_class_set(const bike_record* bike);

// Spreads a pipe of length ft down to length - spread over bands first..last (clamped to 0..15 and first..15),
// sharing gain equally; bands outside are not touched. Every delay stays within 1..32767 samples.
void engine_sound_set_pipe(engine_sound_params* params, float length, float spread, float gain, int32_t first,
                           int32_t last);

// The description of the bike's class ("@default<class>.braap") opened for reading, or null.
stream* engine_sound_open_default(const bike_record* bike);
// The description that goes with a graphics file name: "<base>.braap", then one "-" part shorter at a time, then
// the class default; null when none opens.
stream* engine_sound_open_description(const char* graphics_name, const bike_record* bike);

// Applies a description's lines to params: the pipe is cleared first; a bias or scale left empty becomes {0} or {1}.
void engine_sound_read_description(stream* s, engine_sound_params* params);
