// The drawing state of the 2D overlays laid over a 3D frame: view space at depth -1 with the view's half extents,
// blended, unlit, unfogged and without the depth test.
#pragma once

// Pushes the projection (a frustum whose near plane lies in front of depth 1) and the attributes it changes.
void hud_overlay_begin();
// Restores what hud_overlay_begin pushed.
void hud_overlay_end();
