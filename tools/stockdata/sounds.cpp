// Engine sounds: synthesised firing cycles recorded into sound tables (rows of engine speed, columns of load),
// and the ".braap" description of each bike class that picks a table and sets the pipe, idle and load range.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/math_constants.h"
#include "tools/stockdata/det_math.h"
#include "tools/stockdata/noise.h"
#include "tools/stockdata/stock_assets.h"

namespace {

constexpr double RATE = 44100;
constexpr int CYCLES = 4;  // firing cycles recorded in each cell, played in the order of the remap list

struct engine_voice {
  const char* name;         // the table is "sounds/<name>.table"
  double cycles_per_rev;    // firing cycles per crank revolution
  std::vector<int> rpms;    // the rows
  double resonance;         // ring of the exhaust pulse, Hz
  double decay;             // how fast a pulse dies within its cycle
  double buzz;              // weight of the higher harmonics
  double rasp;              // noise in the pulse
};

// One firing cycle of `length` samples: a pressure pulse ringing at the exhaust's resonance and dying away, its
// harmonics and some combustion noise; louder and rougher under load.
void firing_cycle(const engine_voice& v, double load, int cycle, size_t length, uint32_t seed,
                  std::vector<int16_t>* out) {
  noise_sequence rng = noise_sequence_start(seed + static_cast<uint32_t>(cycle) * 131u);
  double level = (0.35 + 0.65 * load) * (1.0 + 0.08 * (noise_next(&rng) - 0.5));
  double wobble = 1.0 + 0.06 * (noise_next(&rng) - 0.5);
  double noise_state = 0;
  for (size_t i = 0; i < length; ++i) {
    double phase = static_cast<double>(i) / static_cast<double>(length);
    double t = static_cast<double>(i) / RATE;
    double envelope = dm::exp(-phase * v.decay) * (1 - phase);  // reaches 0 at the cycle's end
    double ring = dm::sin(2 * PI * v.resonance * wobble * t);
    double harmonics = v.buzz * (dm::sin(2 * PI * 2.7 * v.resonance * t) * 0.5 + dm::sin(2 * PI * 4.1 * v.resonance * t) * 0.25);
    noise_state = 0.6 * noise_state + 0.4 * (noise_next(&rng) * 2 - 1);
    double rough = v.rasp * (0.3 + 0.7 * load) * noise_state;
    double s = level * envelope * (ring + harmonics + rough) * 0.5;
    long q = std::lround(s * 32767.0);
    if (q > 32767) q = 32767;
    if (q < -32768) q = -32768;
    out->push_back(static_cast<int16_t>(q));
  }
}

std::vector<uint8_t> little_endian(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t s : samples) {
    uint16_t u = static_cast<uint16_t>(s);
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

void write_table(stock_output* out, const engine_voice& v) {
  std::string table = "SOUNDTABLE " + std::to_string(v.rpms.size()) + " 2\n";
  for (int rpm : v.rpms) table += std::to_string(rpm) + " ";
  table += "\n0 1\n";
  uint32_t seed = 1000;
  for (int rpm : v.rpms)
    for (int column = 0; column < 2; ++column) {
      // One recorded cycle lasts as long as a firing cycle at the row's speed, so the row plays at its own pitch.
      size_t length = static_cast<size_t>(std::lround(RATE * 60.0 / (rpm * v.cycles_per_rev)));
      std::vector<int16_t> samples;
      for (int c = 0; c < CYCLES; ++c) firing_cycle(v, column, c, length, seed++, &samples);
      std::string file = std::string("sounds/") + v.name + "-" + std::to_string(rpm) + (column ? "-loud" : "-quiet") + ".s16";
      stock_write_bytes(out, file, little_endian(samples));
      table += "0 2 1 3 -1 " + std::to_string(CYCLES) + " @" + file + "\n";
    }
  stock_write_text(out, std::string("sounds/") + v.name + ".table", table);
}

struct engine_class {
  const char* file;       // "default<class>.braap"
  const char* voice;
  const char* comment;
  double pipe_length, pipe_spread, pipe_gain;
  int minrpm;
  double lowtorque, hightorque;  // torque mapped to load 0 and 1
  const char* idle_bias;         // rpm offsets stepped through cycle by cycle: an uneven idle
};

}  // namespace

int write_sounds(stock_output* out) {
  const engine_voice voices[] = {
      {"four450", 0.5, {1500, 4000, 7000, 10000, 13000}, 140, 5.0, 0.35, 0.25},
      {"four250", 0.5, {2000, 5000, 8500, 12000, 14500}, 210, 5.5, 0.4, 0.2},
      {"two", 1.0, {1500, 4500, 8000, 11000, 13500}, 520, 3.0, 0.8, 0.35},
      {"fifty", 1.0, {2000, 6000, 10000, 13000}, 900, 3.5, 0.9, 0.3},
  };
  for (const engine_voice& v : voices) write_table(out, v);
  const engine_class classes[] = {
      {"default450f.braap", "four450", "450 four-stroke: deep, long pipe", 5.0, 0.918, -0.85, 1200, -2, 24,
       "0 60 -40 20 -30"},
      {"default250f.braap", "four250", "250 four-stroke: higher revving, shorter pipe", 4.2, 0.8, -0.8, 1500, -2,
       14, "0 50 -30 20"},
      {"default250.braap", "two", "250 two-stroke: expansion chamber", 1.9, 0.3, -0.75, 1400, -3, 22, "0 30 -20"},
      {"default125.braap", "two", "125 two-stroke: shorter chamber", 1.6, 0.28, -0.75, 1800, -3, 11, "0 40 -30"},
      {"default50.braap", "fifty", "50 two-stroke", 1.2, 0.2, -0.7, 2000, -1, 3.5, "0 60 -50"},
  };
  for (const engine_class& c : classes) {
    std::string text = std::string("# ") + c.comment + "\n";
    text += std::string("soundtable @sounds/") + c.voice + ".table\n";
    text += "pipe " + fixed(c.pipe_length, 3) + " " + fixed(c.pipe_spread, 3) + " " + fixed(c.pipe_gain, 3) + " 0 15\n";
    text += "minrpm " + std::to_string(c.minrpm) + "\n";
    text += "lowtorque " + fixed(c.lowtorque, 2) + "\n";
    text += "hightorque " + fixed(c.hightorque, 2) + "\n";
    text += std::string("bias ") + c.idle_bias + "\n";
    text += "scale 1\n";
    stock_write_text(out, c.file, text);
  }
  return !out->failed;
}
