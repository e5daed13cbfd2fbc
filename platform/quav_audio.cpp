// The audio front end over the driver table.
#include "platform/quav_audio.h"

void quav_audio_close(quav_audio_device*) {}
