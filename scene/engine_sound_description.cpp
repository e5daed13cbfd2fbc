// The built-in engine sound sets and waveforms, the pipe bands and the reading of ".braap" descriptions.
#include "scene/engine_sound_description.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/math_constants.h"
#include "base/stream.h"
#include "bike/bike_identity.h"
#include "scene/sound_table.h"

namespace {

// Supplies the parameters an engine sound is made from. Two pairs of waveforms are computed once,
// wrapped as sound tables of one row and two columns, and put into three parameter sets, one of
// which is picked by the bike's class. A description then changes a set line by line; its file is
// found by trying ever shorter names before the class default. A description changes only what its
// lines name, apart from the pipe, so the set passed in must already be complete.
constexpr int32_t DESCRIPTION_LINE = 1024;  // characters of a description line that count

float four_stroke_waveforms[2][WAVEFORM_POINTS];  // quiet, loud
float two_stroke_waveforms[2][WAVEFORM_POINTS];
sound_table_cell four_stroke_cells[2];
sound_table_cell two_stroke_cells[2];
sound_table four_stroke_table = {"default_four_stroke", 1, 2, four_stroke_cells, nullptr};
sound_table two_stroke_table = {"default_two_stroke", 1, 2, two_stroke_cells, nullptr};
engine_sound_params builtin_sets[3];
bool builtins_built = false;

// The column keys 0 and 1 put the quiet waveform at no load and the loud one at full load. Each
// waveform holds one engine cycle, so no remap is needed.
void make_cells(sound_table_cell* cells, float (*waveforms)[WAVEFORM_POINTS]) {
  for (int c = 0; c < 2; ++c) cells[c] = {waveforms[c], WAVEFORM_POINTS, 1, nullptr, 0, 0.0f, float(c)};
}

void make_set(engine_sound_params* p, const sound_table* table, float cycles, float lowtorque, float hightorque,
              float pipe_length, float pipe_spread, float pipe_gain) {
  std::memset(p, 0, sizeof *p);
  p->table = table;
  p->cycles_per_revolution = cycles;
  p->lowtorque = lowtorque;
  p->hightorque = hightorque;
  p->minrpm = 1000;
  p->bias[0] = 0;
  p->bias_count = 1;
  p->scale[0] = 1;
  p->scale_count = 1;
  for (int32_t b = 0; b < PIPE_BANDS; ++b) p->pipe_delay[b] = 32767;
  engine_sound_set_pipe(p, pipe_length, pipe_spread, pipe_gain, 0, PIPE_BANDS - 1);
}

// The cast matters: isspace is undefined for negative values, which a plain char can give for
// bytes above 127.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// When line (after leading white space) is word followed by white space or its end: what follows the word.
const char* after_word(const char* line, const char* word) {
  while (is_blank(*line)) ++line;
  size_t n = std::strlen(word);
  if (std::strncmp(line, word, n) != 0) return nullptr;
  // The word has to end here, so "biased" is not taken for "bias".
  if (line[n] != '\0' && !is_blank(line[n])) return nullptr;
  return line + n;
}

// Up to ENGINE_SOUND_STEPS numbers, until one does not parse; the count read.
int32_t read_numbers(const char* text, float* values) {
  int32_t count = 0;
  while (count < ENGINE_SOUND_STEPS) {
    float v = 0;
    int used = 0;
    // %n is not counted in sscanf's result, so 1 means a number was read, and used is how far to
    // move on. "10 -5 x 20" gives 2 values.
    if (std::sscanf(text, "%f%n", &v, &used) != 1) break;
    values[count++] = v;
    text += used;
  }
  return count;
}

void apply_soundtable(const char* text, engine_sound_params* p) {
  while (is_blank(*text)) ++text;
  std::string name(text);
  while (!name.empty() && is_blank(name.back())) name.pop_back();
  const sound_table* t = sound_table_load(name.c_str());
  // When the table does not load, the set keeps the one it has, so table never becomes null here.
  if (t) p->table = t;
}

void apply_line(const char* line, engine_sound_params* p) {
  float length = 5.0f, spread = 0.918f, gain = -0.85f, value = 0;
  int32_t first = 0, last = 15;
  // One parsed number is enough; the rest keep the defaults above. "pipe 3" is a 3 ft pipe with
  // spread 0.918 and gain -0.85 over all 16 bands.
  if (std::sscanf(line, "pipe %f %f %f %d %d", &length, &spread, &gain, &first, &last) >= 1) {
    engine_sound_set_pipe(p, length, spread, gain, first, last);
  } else if (std::sscanf(line, "minrpm %f", &value) == 1) {
    p->minrpm = value;
  } else if (std::sscanf(line, "lowtorque %f", &value) == 1) {
    p->lowtorque = value;
  } else if (std::sscanf(line, "hightorque %f", &value) == 1) {
    p->hightorque = value;
  } else if (const char* rest = after_word(line, "bias")) {
    // A new list replaces the old one from index 0. The count may come out 0 here; the end of
    // engine_sound_read_description repairs that.
    p->bias_count = read_numbers(rest, p->bias);
  } else if (const char* rest2 = after_word(line, "scale")) {
    p->scale_count = read_numbers(rest2, p->scale);
  } else if (const char* rest3 = after_word(line, "soundtable")) {
    apply_soundtable(rest3, p);
  }
}

stream* try_open(const std::string& name) { return file_open(name.c_str(), "rb"); }

}  // namespace

void engine_sound_builtins_build() {
  if (builtins_built) return;
  builtins_built = true;
  for (int i = 0; i < WAVEFORM_POINTS; ++i) {
    const double x = i / 1023.0;
    // A rectified sine moved to -0.25..0.25. The phase 0.5246 is close to pi/6, so the wave starts
    // and ends near 0 and joins itself when repeated.
    double four = (std::fabs(std::sin(3 * PI * x + 0.5246)) - 0.5) * 0.5;
    double two = 0;
    // The firing burst fills the first quarter only: two sine periods for the four-stroke, one for
    // the two-stroke. The factor 1 - 4x reaches 0 at x = 0.25, so the burst ends without a jump.
    if (x < 0.25) {
      four += std::sin(16 * PI * x) * (1 - 4 * x);
      two = std::sin(8 * PI * x) * (1 - 4 * x);
    }
    four_stroke_waveforms[1][i] = static_cast<float>(four);
    four_stroke_waveforms[0][i] = static_cast<float>(0.25 * four);
    two_stroke_waveforms[1][i] = static_cast<float>(two);
    two_stroke_waveforms[0][i] = static_cast<float>(0.25 * two);
  }
  make_cells(four_stroke_cells, four_stroke_waveforms);
  make_cells(two_stroke_cells, two_stroke_waveforms);
  make_set(&builtin_sets[ENGINE_SOUND_FOUR_STROKE], &four_stroke_table, 0.5f, -2.5f, 2.5f, 5.0f, 0.918f, -0.85f);
  make_set(&builtin_sets[ENGINE_SOUND_TWO_STROKE], &two_stroke_table, 1.0f, -3.5f, 3.5f, 1.75f, 0.3f, -0.75f);
  make_set(&builtin_sets[ENGINE_SOUND_FIFTY], &two_stroke_table, 1.0f, -3.5f, 1.5f, 1.75f, 0.3f, -0.75f);
}

// Building first lets callers ask in any order. The argument indexes the array directly and must
// be one of the three enumerators.
const engine_sound_params* engine_sound_builtin_set(engine_sound_builtin which) {
  engine_sound_builtins_build();
  return &builtin_sets[which];
}

const engine_sound_params* engine_sound_class_set(const bike_record* bike) {
  const char* cls = bike ? bike_class(bike) : nullptr;
  if (!cls) return engine_sound_builtin_set(ENGINE_SOUND_FOUR_STROKE);
  if (std::strcmp(cls, "50") == 0) return engine_sound_builtin_set(ENGINE_SOUND_FIFTY);
  size_t n = std::strlen(cls);
  // "250f" ends here as a four-stroke; "125", and also an empty class name, fall through to the
  // two-stroke set.
  if (n > 0 && cls[n - 1] == 'f') return engine_sound_builtin_set(ENGINE_SOUND_FOUR_STROKE);
  return engine_sound_builtin_set(ENGINE_SOUND_TWO_STROKE);
}

void engine_sound_set_pipe(engine_sound_params* p, float length, float spread, float gain, int32_t first,
                           int32_t last) {
  first = first < 0 ? 0 : first > PIPE_BANDS - 1 ? PIPE_BANDS - 1 : first;
  last = last < first ? first : last > PIPE_BANDS - 1 ? PIPE_BANDS - 1 : last;
  // The smaller of the two keeps the shortest band from going below length 0 when spread exceeds
  // length.
  const float m = std::fmin(length, spread);
  const int32_t n = last - first;
  for (int32_t k = 0; k <= n; ++k) {
    const float f = n == 0 ? 0.0f : float(k) / float(n);
    // s runs from 0 at the first band to n + 1 at the last, so the lengths run from length down to
    // length - m. The squared term widens the steps toward the end; a single band gets the full
    // length.
    const float s = float(k) + f * f;
    const float band_length = length - s * m / float(n + 1);
    // The reflection's delay in samples, held to what the 32768-sample history can reach.
    const double samples = 2.0 * (double(band_length) / double(SPEED_OF_SOUND)) * 44100.0;
    // Starting at 1 and converting only values inside the range keeps the cast defined; a negative
    // or NaN length ends as a delay of 1.
    int32_t d = 1;
    if (samples >= 32767.0)
      d = 32767;
    else if (samples >= 1.0)
      d = static_cast<int32_t>(samples);
    // Adding 32768 - d modulo 32768 is the same as stepping back d samples in the history. A 5 ft
    // band gives 386.6 samples, so d = 386 and 32382 is stored.
    p->pipe_delay[first + k] = 32768 - d;
    p->pipe_gain[first + k] = gain / float(n + 1);
  }
}

stream* engine_sound_open_default(const bike_record* bike) {
  const char* cls = bike ? bike_class(bike) : nullptr;
  if (!cls) return nullptr;
  static const char* const classes[][2] = {{"50", "@default50.braap"},
                                           {"125", "@default125.braap"},
                                           {"250f", "@default250f.braap"},
                                           {"250", "@default250.braap"},
                                           {"450f", "@default450f.braap"}};
  // The class must match exactly. For a class not listed the result is null, and there is no
  // description to apply.
  for (const auto& c : classes)
    if (std::strcmp(cls, c[0]) == 0) return file_open(c[1], "rb");
  return nullptr;
}

stream* engine_sound_open_description(const char* graphics_name, const bike_record* bike) {
  if (!graphics_name) return engine_sound_open_default(bike);
  std::string name(graphics_name);
  const size_t slash = name.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  // Only a dot in the file name itself counts as the start of an extension, not one in a directory
  // name.
  if (dot != std::string::npos && dot >= base)
    name.replace(dot, std::string::npos, ".braap");
  else
    name += ".braap";
  // "@bike-red-2.png" tries "@bike-red-2.braap", "@bike-red.braap" and "@bike.braap". Each round
  // removes one dash and ".braap" adds none, so the loop ends; dashes in the directory part are
  // left alone.
  for (;;) {
    if (stream* s = try_open(name)) return s;
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash < base) break;
    name.replace(dash, std::string::npos, ".braap");
  }
  return engine_sound_open_default(bike);
}

void engine_sound_read_description(stream* s, engine_sound_params* p) {
  // Zero gain in every band means a description without a pipe line has no reflections. Several
  // pipe lines can then each fill their own range of bands.
  engine_sound_set_pipe(p, 1.0f, 1.0f, 0.0f, 0, PIPE_BANDS - 1);
  char line[DESCRIPTION_LINE + 1];
  while (stream_gets(s, line, sizeof line)) {
    const size_t n = std::strlen(line);
    // The rest of an overlong line is passed over rather than read as a line of its own.
    if (n > 0 && line[n - 1] != '\n')
      for (int c = stream_getc(s); c >= 0 && c != '\n'; c = stream_getc(s)) {
      }
    // Cutting at "#" has to come after the newline test above, since it can remove the newline.
    if (char* hash = std::strchr(line, '#')) *hash = '\0';
    apply_line(line, p);
  }
  // A bias of 0 and a scale of 1 leave the rpm unchanged, and both counts stay at 1 or more as the
  // set requires.
  if (p->bias_count <= 0) {
    p->bias[0] = 0;
    p->bias_count = 1;
  }
  if (p->scale_count <= 0) {
    p->scale[0] = 1;
    p->scale_count = 1;
  }
}
