// The editor screen: the terrain seen from above with its statues, the current tool's overlay, and the panel.
#pragma once

// Draws the whole editor screen; once per drawn frame in the editor view, after the frame's projection is set.
void editor_view_draw();
