// Numbered screenshots of the frame buffer, saved as PNG files in the user folder.
#pragma once
#include <cstdint>

// The number the next screenshot takes; 0 until the first screenshot of the run looks for the numbers in use.
extern int32_t screenshot_next;

// The largest number n of the names that begin "screenshot<n>" (0 when none) in a null-ended list.
int32_t screenshot_highest_number(const char* const* names);
// Writes the frame_width x frame_height frame buffer upright to "@screenshot<NNN>.png" and shows "Saved ..." once the
// file is closed; a file that could not be written shows an error, keeps its number for the next try and gives 0.
int screenshot_save();
