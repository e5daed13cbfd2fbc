// The auto pilot's tick for one robot rider: its target point, the next line slot, the start gate, and driving
// or recovery.
#pragma once

struct bike_record;

// Once a tick for each rider under the auto pilot, before its physics; riders of personality 0 are left alone.
// Only the control inputs, assist flags and the robot's own fields change, and every control it leaves is finite.
void autopilot_step_of(bike_record* bike);
