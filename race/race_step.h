// One tick of the race: every rider's contacts and dirt, the world step, the ruts, and every bike's physics step.
#pragma once

// Runs one tick (1 / TICKS_PER_SECOND s) for the riders of rider_slots by their rider_control, and advances
// sim_tick. Nothing moves while there is no physics world.
void race_step();
