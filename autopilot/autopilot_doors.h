// Points the robot riders' doors (autopilot/autopilot_services.h) at the robot riders' own code.
#pragma once

// Once at start-up (the entry point) or by a test: the lines files, pruning, the route plans, the auto pilot step,
// the target point of the realign assist and the line learning at the gates.
void autopilot_doors_install();
