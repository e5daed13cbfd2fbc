// Points the robot riders' doors (autopilot/autopilot_services.h) at the robot riders' own code.
#pragma once

// Once at start-up (the entry point) or by a test: the lines files, pruning, the auto pilot step and the target
// point of the realign assist. Route plans and line learning keep their defaults until they arrive.
void autopilot_doors_install();
