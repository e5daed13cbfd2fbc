// The records an engine sound is made from: sampled engine cycles in sound tables, and the parameter set of one bike.
#pragma once
#include <cstdint>

constexpr int32_t PIPE_BANDS = 16;               // delayed reflections of the exhaust pipe
constexpr int32_t WAVEFORM_POINTS = 1024;        // samples of each built-in waveform
constexpr int32_t ENGINE_SOUND_STEPS = 100;      // most bias and scale values of a set
constexpr int32_t SOUND_TABLE_MAX_KEYS = 64;     // most rows and most columns of a sound table
constexpr int32_t SOUND_SAMPLE_MAX = 1 << 22;    // samples kept of one sample file; the rest is not read
constexpr float SPEED_OF_SOUND = 1140.63f;       // ft/s

// One sampled stretch of engine cycles.
struct sound_table_cell {
  const float* samples;   // sample_count values, about -1..1; owned by the sample cache or the built-in waveforms
  int32_t sample_count;   // >= 1
  int32_t period;         // engine cycles recorded in the samples, >= 1
  int32_t* remap;         // remap_count entries, each 0..period-1: the recorded cycle to play for each cycle; or null
  int32_t remap_count;    // >= 0
  float row_key;          // the rpm of the cell's row
  float column_key;       // the load (0..1) of the cell's column
};

// Cells by engine speed (rows) and load (columns).
struct sound_table {
  const char* name;         // as named by a description, or the built-in name
  int32_t rows, columns;    // 1..SOUND_TABLE_MAX_KEYS each
  sound_table_cell* cells;  // rows * columns, row-major
  sound_table* next;        // the next older loaded table; null at the end and for the built-in tables
};

// How one bike's engine sounds.
struct engine_sound_params {
  const sound_table* table;      // never null once set up
  float cycles_per_revolution;   // firing cycles per crank turn: 0.5 four-stroke, 1 two-stroke
  float lowtorque, hightorque;   // engine torque mapped to load 0 and 1
  float minrpm;                  // no cycle plays slower than this
  int32_t pipe_delay[PIPE_BANDS];  // 32768 minus the band's delay in samples at 44100 Hz; 1..32767
  float pipe_gain[PIPE_BANDS];
  float bias[ENGINE_SOUND_STEPS];  // rpm added to cycle after cycle, in turn
  int32_t bias_count;              // 1..ENGINE_SOUND_STEPS
  float scale[ENGINE_SOUND_STEPS]; // rpm factor of cycle after cycle, in turn
  int32_t scale_count;             // 1..ENGINE_SOUND_STEPS
};
