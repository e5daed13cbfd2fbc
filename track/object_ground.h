// The ground under the track's objects: the height that billboards, statues and cameras stand on.
#pragma once

// The height of the current terrain at world (x, z); 0 while no terrain is loaded.
float track_ground_height(float x, float z);
