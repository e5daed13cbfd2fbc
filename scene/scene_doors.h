// Points the scene's doors (scene/scene_services.h) that lower floors call at the scene's own code.
#pragma once

// Projection, loading screen, the dirt particles (spawn, clear, tick) and the rider's foot targets; start-up calls
// it once.
void scene_doors_install();
