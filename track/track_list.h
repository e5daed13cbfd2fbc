// Looking a track folder up in the list of tracks found at start-up.
#pragma once

// The long name of the first listed track whose folder name equals folder exactly; folder itself when none does.
const char* track_long_name(const char* folder);
