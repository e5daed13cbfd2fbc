// The audio front end: opening, updating and closing the output through the driver table.
#pragma once

struct quav_audio_device;

// Closes the open device through the current driver; only while a device is open.
void quav_audio_close(quav_audio_device* device);
