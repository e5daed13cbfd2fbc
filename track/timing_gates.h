// Timing gates, the gate sequence of the laps, the start slots, and the "timing_gates" file.
#pragma once
#include <cstdint>

constexpr int32_t MAX_TIMING_GATES = 256;
constexpr int32_t MAX_LAP_STEPS = 256;      // entries of each lap list
constexpr int32_t MAX_START_SLOTS = 160;
constexpr int32_t AI_SWITCH_OFFSET = 100000;  // an entry of gate + this is timed but is no robot switch point

struct timing_gate {
  float position[3];   // centre
  float direction[3];  // a rider is through on the side this points to (x and z)
  float radius;        // reach from the centre, measured in x and z
  int32_t flag;        // 1 during a frame when some rider's next gate is this one
};

struct start_gate_slot {
  float x, y, z;    // position; y is a height offset above the ground
  float heading;    // radians, -pi..pi
  int32_t statue;   // index of its start-gate statue, -1 none
};

extern timing_gate* timing_gate_table;  // timing_gate_count gates, null when the track has none
extern int32_t timing_gate_count;       // 0..256
// The lap order: first_lap_steps entries of the first lap, then normal_lap_steps of every further lap; each a gate
// index (a switch point) or gate + AI_SWITCH_OFFSET. Null without timing gates.
extern int32_t* gate_sequence;
extern int32_t first_lap_steps;   // 0..256
extern int32_t normal_lap_steps;  // 0..256
extern start_gate_slot start_slots[MAX_START_SLOTS];
extern int32_t start_slot_count;  // 0..160

// A lap-list entry brought into range for count gates (count >= 1): negative 0, others at most the last gate,
// switch-point marks kept.
int32_t gate_entry_normalise(int32_t entry, int32_t gate_count);
// The gate-sequence entry of race step s >= 0 (steps past the first lap wrap through the normal lap); -1 without
// a sequence.
int32_t gate_sequence_entry(int32_t step);
// The gate of race step s with the switch mark taken off; -1 without a sequence.
int32_t gate_sequence_gate(int32_t step);

// Reads the gates, the lap lists and the start slots (adding a start-gate statue per slot), and sizes the robot
// riders' line store. A missing or malformed file leaves no gates; slots read before the fault stay.
void timing_gates_load(const char* name);
// Writes "@" + track folder + "/timing_gates"; 1, or 0 when it cannot be created.
int timing_gates_save();
// Frees the gates, the sequence, the line store (with every line's points) and the route plans.
void timing_gates_free();
