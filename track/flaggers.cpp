// The "flaggers" file reader, and the per-frame choice of each flagger's picture.
#include "track/flaggers.h"

#include <cstdio>
#include <iterator>

#include "base/array.h"
#include "base/intern.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "graphics/texture_cache.h"
#include "terrain/finite_values.h"
#include "terrain/track_names.h"
#include "race/race_services.h"
#include "shell/shell_services.h"
#include "track/billboards.h"
#include "track/timing_gates.h"

// Loads the start flagger, the finish flagger and then the flagger list, in that file order, and
// gives each a billboard that its record refers to by index. flaggers_update works in two steps:
// it rebuilds the gate flags from the race results, then writes the idle or active texture into
// the billboards of the listed flaggers. The timing gates have to be loaded before the file is
// read, because gate numbers are limited to the gates present. The standing flaggers' pictures are
// loaded here but not switched.
growable_array flagger_table = {};
start_flagger_record start_flagger = {};
finish_flagger_record finish_flagger = {};

namespace {

// One picture name, or "" for a name that is no "@" data name (nothing is loaded for it); null when the stream
// has none.
const char* read_name(stream* s, char* buffer) {
  if (stream_scanf(s, " %1023s ", buffer) != 1) return nullptr;
  // The name is interned because callers share one buffer, which the next read overwrites.
  return track_name_ok(buffer) ? intern_string(buffer) : "";
}

texture_id picture_texture(const char* name) { return name[0] ? texture_load(name) : 0; }
const char* billboard_picture(const char* name) { return name[0] ? name : nullptr; }

// A standing flagger's pictures into f, the first also its billboard standing at `at`; 0 when the file ends before
// all were read.
template <typename flagger_record>
int read_pictures(stream* s, char* name, flagger_record* f, const float at[3]) {
  for (int32_t k = 0; k < static_cast<int32_t>(std::size(f->textures)); ++k) {
    const char* picture = read_name(s, name);
    if (!picture) return 0;
    // The billboard is made with the first picture. If the file ends after that, it stays standing
    // and the textures not yet read keep their old values.
    if (k == 0) f->billboard = billboard_add(at[0], at[1], at[2], f->size, f->aspect, billboard_picture(picture));
    f->textures[k] = picture_texture(picture);
  }
  return 1;
}

// The start flagger's billboard and pictures; 0 when the file ends before all were read. Values that do not all
// read, or are not all finite, leave the flagger at its defaults.
int read_start(stream* s, char* name) {
  // Reading goes into a copy, so a failed line changes nothing; the copy also carries over the
  // billboard index and the textures.
  start_flagger_record f = start_flagger;
  if (stream_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &f.first[0], &f.first[1], &f.first[2], &f.second[0],
                   &f.second[1], &f.second[2], &f.size, &f.aspect, &f.walk_time) != 9 ||
      !all_finite({f.first[0], f.first[1], f.first[2], f.second[0], f.second[1], f.second[2], f.size, f.aspect,
                   f.walk_time}))
    return 0;
  start_flagger = f;
  return read_pictures(s, name, &start_flagger, start_flagger.first);
}

int read_finish(stream* s, char* name) {
  finish_flagger_record f = finish_flagger;
  if (stream_scanf(s, " [ %f %f %f ] %f %f ", &f.position[0], &f.position[1], &f.position[2], &f.size,
                   &f.aspect) != 5 ||
      !all_finite({f.position[0], f.position[1], f.position[2], f.size, f.aspect}))
    return 0;
  finish_flagger = f;
  return read_pictures(s, name, &finish_flagger, finish_flagger.position);
}

int read_flagger(stream* s, char* name) {
  float p[3], size, aspect;
  flagger f = {};
  if (stream_scanf(s, " [ %f %f %f ] %f %f %d %d %d %d", &p[0], &p[1], &p[2], &size, &aspect, &f.gates[0],
                   &f.gates[1], &f.gates[2], &f.gates[3]) != 9 ||
      !all_finite({p[0], p[1], p[2], size, aspect}))
    return 0;
  // With 10 gates, 12 becomes 9 and -5 becomes -1. With no gates every number becomes -1, so the
  // flagger watches nothing.
  for (int32_t& g : f.gates) g = g < -1 ? -1 : g > timing_gate_count - 1 ? timing_gate_count - 1 : g;
  const char* idle = read_name(s, name);
  if (!idle) return 0;
  // The billboard is added before the active picture is read; if that name is missing, it stays in
  // the table without a flagger record.
  f.billboard = billboard_add(p[0], p[1], p[2], size, aspect, billboard_picture(idle));
  f.idle_texture = picture_texture(idle);
  const char* active = read_name(s, name);
  if (!active) return 0;
  f.active_texture = picture_texture(active);
  return array_append(&flagger_table, &f);
}

}  // namespace

void flaggers_create() {
  flagger_table = array_create(sizeof(flagger));
  start_flagger = {};
  // Index 0 is a real billboard, so "none" has to be set explicitly after the zeroing.
  start_flagger.billboard = -1;
  start_flagger.walk_time = 1.0f;
  finish_flagger = {};
  finish_flagger.billboard = -1;
}

void flaggers_free() {
  array_free(&flagger_table);
  start_flagger.billboard = -1;
  finish_flagger.billboard = -1;
}

void flaggers_read(stream* s) {
  // This also sets the defaults that read_start and read_finish copy from.
  if (!flagger_table.data) flaggers_create();
  char name[1024];
  // The list follows both standing flaggers in the file, so it is not reached when either of them
  // fails to read.
  if (!read_start(s, name) || !read_finish(s, name)) return;
  while (read_flagger(s, name)) {
  }
}

void flaggers_update() {
  // Flags are rebuilt from nothing on every call, so a gate drops its flag once no rider has it
  // next. Without a gate sequence they all stay 0 and the listed flaggers show their idle
  // pictures.
  for (int32_t g = 0; g < timing_gate_count; ++g) timing_gate_table[g].flag = 0;
  if (gate_sequence) {
    int online = net_client.socket != -1;
    for (int32_t r = 0; r < race_result_count; ++r) {
      int32_t slot = race_results[r].slot;
      if (slot < 0 || slot >= MAX_RIDERS || !rider_slots[slot]) continue;
      // Online, a replayed rider whose newest state is a second or more old is ignored, so a
      // stalled connection does not keep a flag waving. The player's own slot is exempt.
      if (online && rider_control[slot] == CONTROL_REPLAYED && slot != net_client.own_slot &&
          double(sim_tick - newest_state_tick[slot]) * double(TICK_SECONDS) >= 1.0)
        continue;
      if (!rider_touched_down(rider_slots[slot])) continue;
      // The count of gates passed serves as the position of the next gate in the sequence.
      int32_t gate = gate_sequence_gate(race_results[r].gates_passed);
      if (gate >= 0 && gate < timing_gate_count) timing_gate_table[gate].flag = 1;
    }
  }
  for (int32_t i = 0; i < flagger_table.count; ++i) {
    const flagger& f = array_get<flagger>(&flagger_table, i);
    // The stored index is checked on each call because the billboard table is freed and refilled
    // separately from this one.
    if (f.billboard < 0 || f.billboard >= billboard_table.count) continue;
    texture_id picture = f.idle_texture;
    // One flagged gate among the four is enough; entries of -1 are passed over.
    for (int32_t g : f.gates)
      if (g >= 0 && g < timing_gate_count && timing_gate_table[g].flag) picture = f.active_texture;
    array_get<billboard>(&billboard_table, f.billboard).texture = picture;
  }
}
