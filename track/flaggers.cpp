// The "flaggers" file with its writer, and the per-frame choice of each flagger's picture.
#include "track/flaggers.h"

#include <cstdio>
#include <iterator>

#include "base/array.h"
#include "base/intern.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "graphics/texture_cache.h"
#include "race/race_services.h"
#include "shell/shell_services.h"
#include "track/billboards.h"
#include "track/timing_gates.h"
#include "track/track_files.h"

growable_array flagger_table = {};
start_flagger_record start_flagger = {};
finish_flagger_record finish_flagger = {};

namespace {

// One picture name; null when the stream has none.
const char* read_name(stream* s, char* buffer) {
  return stream_scanf(s, " %1023s ", buffer) == 1 ? intern_string(buffer) : nullptr;
}

// A standing flagger's pictures into f, the first also its billboard standing at `at`; 0 when the file ends before
// all were read (f->name_count says how many were).
template <typename flagger_record>
int read_pictures(stream* s, char* name, flagger_record* f, const float at[3]) {
  for (int32_t k = 0; k < static_cast<int32_t>(std::size(f->textures)); ++k) {
    const char* picture = read_name(s, name);
    if (!picture) return 0;
    if (k == 0) f->billboard = billboard_add(at[0], at[1], at[2], f->size, f->aspect, picture);
    f->textures[k] = texture_load(picture);
    f->names[k] = picture;
    f->name_count = k + 1;
  }
  return 1;
}

// The start flagger's billboard and pictures; 0 when the file ends before all were read.
int read_start(stream* s, char* name) {
  start_flagger_record& f = start_flagger;
  if (stream_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &f.first[0], &f.first[1], &f.first[2], &f.second[0],
                   &f.second[1], &f.second[2], &f.size, &f.aspect, &f.walk_time) != 9)
    return 0;
  return read_pictures(s, name, &f, f.first);
}

int read_finish(stream* s, char* name) {
  finish_flagger_record& f = finish_flagger;
  if (stream_scanf(s, " [ %f %f %f ] %f %f ", &f.position[0], &f.position[1], &f.position[2], &f.size,
                   &f.aspect) != 5)
    return 0;
  return read_pictures(s, name, &f, f.position);
}

int read_flagger(stream* s, char* name) {
  float p[3], size, aspect;
  flagger f = {};
  if (stream_scanf(s, " [ %f %f %f ] %f %f %d %d %d %d", &p[0], &p[1], &p[2], &size, &aspect, &f.gates[0],
                   &f.gates[1], &f.gates[2], &f.gates[3]) != 9)
    return 0;
  for (int32_t& g : f.gates) g = g < -1 ? -1 : g > timing_gate_count - 1 ? timing_gate_count - 1 : g;
  f.idle_name = read_name(s, name);
  if (!f.idle_name) return 0;
  f.billboard = billboard_add(p[0], p[1], p[2], size, aspect, f.idle_name);
  f.idle_texture = texture_load(f.idle_name);
  f.active_name = read_name(s, name);
  if (!f.active_name) return 0;
  f.active_texture = texture_load(f.active_name);
  return array_append(&flagger_table, &f);
}

int write_names(stream* s, const char* const* names, int32_t count) {
  int written = 1;
  for (int32_t k = 0; k < count; ++k) written &= stream_printf(s, " %s", names[k]) > 0;
  return written & (stream_printf(s, "\n") > 0);
}

}  // namespace

void flaggers_create() {
  flagger_table = array_create(sizeof(flagger));
  start_flagger = {};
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
  if (!flagger_table.data) flaggers_create();
  char name[1024];
  if (!read_start(s, name) || !read_finish(s, name)) return;
  while (read_flagger(s, name)) {
  }
}

int flaggers_save() {
  stream* s = track_data_open("flaggers", "wb");
  if (!s) {
    show_message("Can't open 'flaggers'\n");
    return 0;
  }
  int written = 1;
  const start_flagger_record& a = start_flagger;
  if (a.name_count > 0) {
    written &= stream_printf(s, "[%f %f %f] [%f %f %f] %f %f %f", double(a.first[0]), double(a.first[1]),
                             double(a.first[2]), double(a.second[0]), double(a.second[1]), double(a.second[2]),
                             double(a.size), double(a.aspect), double(a.walk_time)) > 0;
    written &= write_names(s, a.names, a.name_count);
  }
  const finish_flagger_record& b = finish_flagger;
  if (a.name_count == START_FLAGGER_TEXTURES && b.name_count > 0) {
    written &= stream_printf(s, "[%f %f %f] %f %f", double(b.position[0]), double(b.position[1]),
                             double(b.position[2]), double(b.size), double(b.aspect)) > 0;
    written &= write_names(s, b.names, b.name_count);
  }
  for (int32_t i = 0; i < flagger_table.count; ++i) {
    const flagger& f = array_get<flagger>(&flagger_table, i);
    const billboard& board = array_get<billboard>(&billboard_table, f.billboard);
    written &= stream_printf(s, "[%f %f %f] %f %f %d %d %d %d %s %s\n", double(board.x),
                             double(board.height_offset), double(board.z), double(board.size), double(board.aspect),
                             f.gates[0], f.gates[1], f.gates[2], f.gates[3], f.idle_name, f.active_name) > 0;
  }
  if (!file_close(s) || !written) {
    show_message("Error writing 'flaggers'\n");
    return 0;
  }
  return 1;
}

void flaggers_update() {
  for (int32_t g = 0; g < timing_gate_count; ++g) timing_gate_table[g].flag = 0;
  if (gate_sequence) {
    int online = net_client.socket != -1;
    for (int32_t r = 0; r < race_result_count; ++r) {
      int32_t slot = race_results[r].slot;
      if (slot < 0 || slot >= MAX_RIDERS || !rider_slots[slot]) continue;
      if (online && rider_control[slot] == CONTROL_REPLAYED && slot != net_client.own_slot &&
          double(sim_tick - newest_state_tick[slot]) * double(TICK_SECONDS) >= 1.0)
        continue;
      if (!rider_touched_down(rider_slots[slot])) continue;
      int32_t gate = gate_sequence_gate(race_results[r].gates_passed);
      if (gate >= 0 && gate < timing_gate_count) timing_gate_table[gate].flag = 1;
    }
  }
  for (int32_t i = 0; i < flagger_table.count; ++i) {
    const flagger& f = array_get<flagger>(&flagger_table, i);
    if (f.billboard < 0 || f.billboard >= billboard_table.count) continue;
    texture_id picture = f.idle_texture;
    for (int32_t g : f.gates)
      if (g >= 0 && g < timing_gate_count && timing_gate_table[g].flag) picture = f.active_texture;
    array_get<billboard>(&billboard_table, f.billboard).texture = picture;
  }
}
