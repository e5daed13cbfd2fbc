// Setting up one rider's engine sound and synthesising it: firing cycles from the sound table blended by engine
// speed and load, the pipe's reflections, 8-bit samples written ahead of the play position, Doppler, volume, pan.
#include "scene/engine_sound.h"

#include <ode/ode.h>

#include <cmath>
#include <cstring>

#include "base/stream.h"
#include "bike/bike_identity.h"
#include "bike/engine.h"
#include "platform/quav_audio.h"
#include "scene/engine_sound_description.h"
#include "scene/scene_services.h"
#include "shell/shell_services.h"

namespace {

constexpr int32_t RING_MASK = ENGINE_SOUND_BUFFER_BYTES - 1;  // positions in the ring are taken with this mask
constexpr int32_t CYCLE_ONE = 1 << 24;                        // one whole firing cycle of cycle_phase
constexpr float MIN_CYCLE_FREQUENCY = 5.0f;
constexpr float MAX_CYCLE_FREQUENCY = 22050.0f;
constexpr float SAMPLE_LIMIT = 16.0f;
constexpr float DISTANCE_FALLOFF = 48.0f;  // ft over which the volume halves once more

// lo..hi; NaN becomes lo.
float clampf(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

int32_t cycle_step_of(float frequency) {
  return static_cast<int32_t>(std::rint(double(frequency) / SYNTH_RATE * double(CYCLE_ONE)));
}

bool acceptable_name(const char* name) { return name && name[0] == '@' && !std::strstr(name, ".."); }

// The number of leading keys not above value (the search stops at the first key above it).
int32_t keys_not_above(const sound_table* t, float value, bool rows) {
  const int32_t n = rows ? t->rows : t->columns;
  int32_t i = 0;
  while (i < n) {
    const float key = rows ? t->cells[i * t->columns].row_key : t->cells[i].column_key;
    if (key > value) break;
    ++i;
  }
  return i;
}

// Starts a firing cycle at sample k of the n this update makes: its rpm, frequency, and the four cells it blends.
void start_cycle(engine_sound* es, int32_t k, int32_t n, float rpm, float load) {
  const engine_sound_params& p = es->params;
  const sound_table* t = p.table;
  const uint32_t y = es->cycle_counter;
  const float f = float(k) / float(n);
  float r = (es->previous_rpm + f * (rpm - es->previous_rpm) + p.bias[y % uint32_t(p.bias_count)]) *
            p.scale[y % uint32_t(p.scale_count)];
  if (!(r >= p.minrpm)) r = p.minrpm;

  const int32_t i = keys_not_above(t, r, true);
  const int32_t row_f = static_cast<int32_t>(clampf(float(i - 1), 0, float(t->rows - 1)));
  const int32_t row_g = static_cast<int32_t>(clampf(float(i), 0, float(t->rows - 1)));
  const int32_t j = keys_not_above(t, load, false);
  const int32_t col_i = static_cast<int32_t>(clampf(float(j - 1), 0, float(t->columns - 1)));
  const int32_t col_j = static_cast<int32_t>(clampf(float(j), 0, float(t->columns - 1)));

  es->cycle_phase -= CYCLE_ONE;
  es->cycle_counter = y + 1;
  es->cycle_frequency = clampf(r * p.cycles_per_revolution / 60.0f, MIN_CYCLE_FREQUENCY, MAX_CYCLE_FREQUENCY);
  es->cycle_step = cycle_step_of(es->cycle_frequency);

  const sound_table_cell* cells = t->cells;
  const float key_f = cells[row_f * t->columns].row_key, key_g = cells[row_g * t->columns].row_key;
  const float key_i = cells[col_i].column_key, key_j = cells[col_j].column_key;
  const float u = row_f == row_g ? 1.0f : clampf((r - key_f) / (key_g - key_f), 0, 1);
  const float w = col_i == col_j ? 1.0f : clampf((load - key_i) / (key_j - key_i), 0, 1);
  const sound_table_cell* play[ENGINE_OSCILLATORS] = {
      &cells[row_f * t->columns + col_i], &cells[row_g * t->columns + col_i], &cells[row_f * t->columns + col_j],
      &cells[row_g * t->columns + col_j]};
  const float amplitude[ENGINE_OSCILLATORS] = {(1 - u) * (1 - w), u * (1 - w), (1 - u) * w, u * w};

  const uint32_t cycle = es->cycle_counter;
  for (int32_t o = 0; o < ENGINE_OSCILLATORS; ++o) {
    const sound_table_cell* c = play[o];
    uint32_t x = cycle;
    if (c->remap_count > 0) x = static_cast<uint32_t>(c->remap[cycle % uint32_t(c->remap_count)]);
    const uint32_t segment = x % uint32_t(c->period);
    const double length = double(c->sample_count) / double(c->period);  // samples of one recorded cycle
    const double start = std::trunc(double(segment) * length) * 1024.0;
    const double step = std::trunc(1024.0 * length * double(es->cycle_frequency) / SYNTH_RATE);
    engine_oscillator& osc = es->oscillators[o];
    osc.samples = c->samples;
    osc.sample_count = c->sample_count;
    osc.amplitude = amplitude[o];
    osc.phase = start < 4294967295.0 ? static_cast<uint32_t>(start) : 4294967295u;
    osc.step = step < 2147483647.0 ? static_cast<int32_t>(step) : 2147483647;
  }
}

// Rate from the Doppler shift, volume from the distance and pan from the camera's right axis.
void place_sound(bike_record* bike, engine_sound* es, float volume) {
  dBodyID body = bike_frame_body(bike);
  const dReal* pp = dBodyGetPosition(body);
  const dReal* pv = dBodyGetLinearVel(body);
  float d[3], v[3], p[3];
  for (int a = 0; a < 3; ++a) {
    p[a] = static_cast<float>(pp[a]);
    v[a] = static_cast<float>(pv[a]);
    d[a] = scene_camera.position[a] - p[a];
  }
  const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const float distance = std::sqrt(d2);
  const bool apart = d2 >= 1.0f / 1024.0f;
  float m = 1;
  float pan = 0;
  if (apart) {
    const float* ev = scene_camera.velocity;
    const float* rot = scene_camera.rotation;
    const float u[3] = {d[0] / distance, d[1] / distance, d[2] / distance};
    const float ls = (v[0] * u[0] + v[1] * u[1] + v[2] * u[2]) / SPEED_OF_SOUND;
    const float lc = (ev[0] * u[0] + ev[1] * u[1] + ev[2] * u[2]) / SPEED_OF_SOUND;
    m = 8 * (1 - ls) >= 1 - lc ? (1 - lc) / (1 - ls) : 0.125f;
    // From the camera to the bike (-u) along the camera's right axis, the first column of its rotation.
    pan = 32767.0f * -(u[0] * rot[0] + u[1] * rot[3] + u[2] * rot[6]);
  }
  const float attenuation = std::fmax(1.0f, 1 + (distance - 1) / DISTANCE_FALLOFF);
  const float word = clampf(volume * es->level / attenuation * 32767.0f, 0, 32767);
  const float rate = m == m ? clampf(float(SYNTH_RATE) * m, 100, 1000000) : float(SYNTH_RATE);
  quav_sound_set_rate(es->handle, static_cast<int32_t>(rate));
  quav_sound_set_volume(es->handle, static_cast<int32_t>(word));
  quav_sound_set_pan(es->handle, static_cast<int32_t>(clampf(pan, -32767, 32767)));
}

}  // namespace

void engine_sound_setup(engine_sound* es, bike_record* bike, const char* graphics_name) {
  engine_sound_builtins_build();
  if (es->handle) quav_sound_free(es->handle);
  es->handle = nullptr;
  if (audio_device) {
    static uint8_t silence[ENGINE_SOUND_BUFFER_BYTES];
    std::memset(silence, 128, sizeof silence);
    es->handle = quav_sound_create(audio_device, ENGINE_SOUND_BUFFER_BYTES, silence, 0);
    if (es->handle) {
      quav_sound_set_loop(es->handle, 1);
      quav_sound_set_volume(es->handle, 0);
      quav_sound_play(es->handle);
    }
  }
  std::memset(es->history, 0, sizeof es->history);
  es->level = 1;
  es->cycle_frequency = 10;
  es->cycle_step = cycle_step_of(es->cycle_frequency);
  es->previous_rpm = 1000;
  es->write_position = 11025;
  es->cycle_phase = 0;
  es->cycle_counter = 0;

  es->params = *engine_sound_class_set(bike);
  const char* name = acceptable_name(graphics_name) ? graphics_name : bike ? bike_skin_texture_name(bike) : nullptr;
  if (stream* s = engine_sound_open_description(name, bike)) {
    engine_sound_read_description(s, &es->params);
    file_close(s);
  }
  const sound_table_cell& first = es->params.table->cells[0];
  for (engine_oscillator& o : es->oscillators) o = {first.samples, first.sample_count, 0.0f, 0u, 0};
}

void engine_sound_synthesise(engine_sound* es, int32_t n, float rpm, float torque) {
  const engine_sound_params& p = es->params;
  const float load = clampf((torque - p.lowtorque) / (p.hightorque - p.lowtorque), 0, 1);
  // Samples are made a block at a time. A block is no longer than the shortest pipe delay, so its reflections read
  // only values made before it, and ends at the latest where a firing cycle starts, so its oscillators keep their
  // cells. Each sample still sums the bands in order and then adds the four oscillators in order.
  constexpr int32_t BLOCK = 64, GROUP = 8;  // BLOCK is a multiple of GROUP
  int32_t shortest = BLOCK;
  for (int32_t b = 0; b < PIPE_BANDS; ++b) {
    const int32_t back = ENGINE_SOUND_BUFFER_BYTES - p.pipe_delay[b];
    if (back < shortest) shortest = back < 1 ? 1 : back;
  }
  float* history = es->history;
  int32_t w = es->write_position & RING_MASK;
  for (int32_t k = 0; k < n;) {
    int32_t length = n - k < shortest ? n - k : shortest;
    const int32_t step = es->cycle_step;
    bool cycle_ends = false;
    if (step > 0) {
      const int64_t to_cycle = (int64_t(CYCLE_ONE) - 1 - es->cycle_phase) / step + 1;  // samples up to the next
      if (to_cycle <= length) {
        length = static_cast<int32_t>(to_cycle < 1 ? 1 : to_cycle);
        cycle_ends = true;
      }
    }
    float out[BLOCK];
    for (int32_t g0 = 0; g0 < length; g0 += GROUP) {
      // GROUP samples in as many independent sums (those past the block's end are not used).
      float sum[GROUP] = {};
      for (int32_t b = 0; b < PIPE_BANDS; ++b) {
        const float gain = p.pipe_gain[b];
        const int32_t from = (w + g0 + p.pipe_delay[b]) & RING_MASK;
        if (from + GROUP <= ENGINE_SOUND_BUFFER_BYTES) {
          const float* h = history + from;
          for (int32_t j = 0; j < GROUP; ++j) sum[j] += gain * h[j];
        } else {
          for (int32_t j = 0; j < GROUP; ++j) sum[j] += gain * history[(from + j) & RING_MASK];
        }
      }
      for (int32_t j = 0; j < GROUP; ++j) out[g0 + j] = sum[j];
    }
    for (engine_oscillator& o : es->oscillators) {
      const float amplitude = o.amplitude;
      const float* samples = o.samples;
      const uint32_t last = static_cast<uint32_t>(o.sample_count - 1), advance = static_cast<uint32_t>(o.step);
      uint32_t phase = o.phase;
      for (int32_t i = 0; i < length; ++i) {
        const uint32_t at = phase / 1024;
        out[i] += amplitude * samples[at < last ? at : last];
        phase += advance;
      }
      o.phase = phase;
    }
    for (int32_t i = 0; i < length; ++i) {
      const float v = out[i];
      history[(w + i) & RING_MASK] = v == v ? clampf(v, -SAMPLE_LIMIT, SAMPLE_LIMIT) : 0.0f;
    }
    es->cycle_phase += length * step;
    k += length;
    w = (w + length) & RING_MASK;
    if (cycle_ends) start_cycle(es, k - 1, n, rpm, load);
  }
  es->previous_rpm = rpm;
  es->write_position = w;
}

void engine_sound_bytes(const engine_sound* es, int32_t n, uint8_t* bytes) {
  const int32_t start = (es->write_position - n) & RING_MASK;
  for (int32_t k = 0; k < n; ++k) {
    const float b = std::rint(127.0f * es->history[(start + k) & RING_MASK] + 127.0f);
    bytes[k] = static_cast<uint8_t>(clampf(b, 0, 255));
  }
}

void engine_sound_update(bike_record* bike, engine_sound* es, float volume) {
  if (!es || !es->handle || !bike) return;
  const float rpm = bike_engine_rpm(bike);
  const int32_t play = quav_sound_position(es->handle);
  int32_t n = (play - es->write_position + SYNTH_LEAD) & RING_MASK;
  if (n > ENGINE_SOUND_MAX_SAMPLES) n = ENGINE_SOUND_MAX_SAMPLES;
  if (n > 0) {
    engine_sound_synthesise(es, n, rpm, bike_engine_torque(bike));
    static uint8_t bytes[ENGINE_SOUND_MAX_SAMPLES];
    engine_sound_bytes(es, n, bytes);
    quav_sound_write(es->handle, n, bytes, (es->write_position - n) & RING_MASK);
  }
  place_sound(bike, es, volume);
}
