// A rider against the track each tick: the terrain, then the statues near its frame.
#pragma once

struct bike_record;

// One rider's contacts of the tick: the terrain, then every statue near its frame, each touched statue stamped
// with sim_tick.
void track_collide_rider(bike_record* bike);
// The second half of it alone: the statues near the rider's frame.
void track_collide_statues(bike_record* bike);
// Frees the scratch lists the statue search merges into (they live for the run otherwise).
void track_collide_forget();
