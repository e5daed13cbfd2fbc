// The readback driver: the software mixer with no sound device, one block mixed whenever the program asks.
#pragma once
#include "platform/quav_audio.h"
#include "platform/quav_mixer.h"

// Its device handle is this single mixer record: output block, accumulators, budget, stereo 1, rate, block, 8-bit.
extern quav_mixer quav_readback_mixer;
extern const quav_audio_driver quav_readback_driver;
