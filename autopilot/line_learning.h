// Line learning at the gates: teachers' paths sampled and learned section by section, robots' line slots credited
// with a test or charged with a failure at the switch points, and the fading line of a robot that finished.
#pragma once
#include <cstdint>

struct bike_record;

constexpr int32_t PATH_SAMPLE_TICKS = 32;  // a teacher's path takes a point every 0.25 s

// The switch points a section's times are taken at, walking back from step p: step[2] = p's switch point,
// step[1] the one before it (the start of the section that ends at p), step[0] the one before that; -1 where the
// race has none. tick[k] is the rider's tick of step[k], 0 for step -1 (and -1 when that step was missed).
struct section_steps {
  int32_t step[3];
  int32_t tick[3];
};
section_steps find_section_steps(const bike_record* bike, int32_t p);

// Charges a failure to the slot a robot took for race section x (when that slot still holds the line it took),
// and forgets every slot it took, so none of them is credited or charged again for this run.
void charge_line_failure(bike_record* bike, int32_t race_section);

// Once a tick before the gate test: a teacher's path sample every PATH_SAMPLE_TICKS, and the failure a robot is
// charged while its touch-down state is 1.
void line_learning_tick_of(bike_record* bike);
// At switch point p just passed with the given offset from the passed count: a robot's test, or a teacher's path
// of the section before the one that ended here learned into the store (only when the rider came straight on,
// offset 0; otherwise both paths are dropped).
void line_learning_at_switch_of(bike_record* bike, int32_t p, int32_t offset);
// A robot that just finished slows along the rest of its line to a quarter of the recorded speeds at its end.
void robot_finished_of(bike_record* bike);
