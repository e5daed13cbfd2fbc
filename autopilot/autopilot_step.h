// The auto pilot's tick for one robot rider: its target point, the next line slot, the start gate, and driving
// or recovery.
#pragma once

struct bike_record;

// Once a tick for each rider under the auto pilot, before its physics; riders of personality 0 are left alone.
// Only the control inputs, assist flags and the robot's own fields change, and every control it leaves is finite.
void autopilot_step_of(bike_record* bike);
// Whether the next autopilot_step_of of the robot keeps to its own rider (see autopilot_step_own): not while the
// start gate may still draw its random numbers, on a tick of the standing watch (a put back moves the robot where
// the others see it), nor when its target is near enough its line's end for a pick of the next line slot (slots
// are shared); always false while autopilot_step is not autopilot_step_of.
bool autopilot_step_own_of(const bike_record* bike);
