// Gate crossings: each tick a rider's next gate steps are tested, the tick of a passed step is stored, the finish
// is decided, and the line learning is told.
#pragma once

struct bike_record;

// Once a tick after the rider's physics step: records the step the front wheel centre passed, if any (a rider who
// skipped a gate may still go back to it), marks the finish and updates the results.
void rider_gates_and_learning(bike_record* bike);
