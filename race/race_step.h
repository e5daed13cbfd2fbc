// One tick of the race: remote riders, contacts, dirt, the world step, ruts, each rider's controller, physics and
// gates, false starts, particles, the start gates, the clock, the demo frames and the time trial's lap cycle.
#pragma once

// Runs one tick (1 / TICKS_PER_SECOND s) for the riders of rider_slots by their rider_control, and advances
// sim_tick. Nothing moves while there is no physics world.
void race_step();

// Demo playback of one tick: the demo's records in demo order, each applied to its rider's slot when that slot
// holds a replayed rider (a short record silences its engine sound); records of riders without a slot are dropped.
void race_play_demo_frame();
