// One fuzz input through the track's object readers: "timing_gates", "statues", "billboards", "flaggers", "cameras".
#pragma once
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/array.h"
#include "base/stream.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/trackside_cameras.h"

// Aborts when the gates, lap lists and start slots read break what race timing relies on.
inline void check_timing_gates() {
  if (timing_gate_count < 0 || timing_gate_count > MAX_TIMING_GATES) std::abort();
  if (start_slot_count < 0 || start_slot_count > MAX_START_SLOTS) std::abort();
  for (int32_t i = 0; i < start_slot_count; ++i) {
    float h = start_slots[i].heading;
    if (!std::isnan(h) && !(h >= -3.14160f && h <= 3.14160f)) std::abort();
    if (start_slots[i].statue < 0 || start_slots[i].statue >= statue_table.count) std::abort();
  }
  if (!gate_sequence) {
    if (timing_gate_count || first_lap_steps || normal_lap_steps) std::abort();
    return;
  }
  if (timing_gate_count < 1 || first_lap_steps < 1 || first_lap_steps > MAX_LAP_STEPS || normal_lap_steps < 1 ||
      normal_lap_steps > MAX_LAP_STEPS)
    std::abort();
  for (int32_t i = 0; i < first_lap_steps + normal_lap_steps; ++i) {
    int32_t e = gate_sequence[i];
    int32_t gate = e >= AI_SWITCH_OFFSET ? e - AI_SWITCH_OFFSET : e;
    if (gate < 0 || gate >= timing_gate_count) std::abort();
  }
}

// The first byte picks the reader (its value modulo 5: timing gates, statues, billboards, flaggers, cameras); the
// rest is the file. Aborts when a reader breaks an invariant; otherwise returns 0.
inline int fuzz_track_files(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                            "/tarvex-fuzz-track-" + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  int reader = data[0] % 5;
  statues_create();
  billboards_create();
  flaggers_create();
  if (reader == 0) {
    timing_gates_load(path.c_str());
    check_timing_gates();
  } else if (reader == 4) {
    trackside_cameras_load(path.c_str());
    for (int32_t camera : trackside_camera_of_gate)
      if (camera < -1 || camera > trackside_camera_list.count) std::abort();
    array_free(&trackside_camera_list);
  } else if (stream* s = file_open(path.c_str(), "rb")) {
    if (reader == 1) statues_read(s);
    if (reader == 2) billboards_read(s);
    if (reader == 3) flaggers_read(s);
    file_close(s);
    if (billboard_side_table.count != 2 * billboard_table.count) std::abort();
    for (int32_t i = 0; i < flagger_table.count; ++i)
      for (int32_t g : array_get<flagger>(&flagger_table, i).gates)
        if (g != -1) std::abort();  // no gates loaded: every gate number clamps to none
  }
  std::remove(path.c_str());
  timing_gates_free();
  flaggers_free();
  billboards_free();
  statues_free();
  return 0;
}
