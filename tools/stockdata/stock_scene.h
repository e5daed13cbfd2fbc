// Values the sky pictures and the track's lighting must agree on.
#pragma once

// The direction towards the sun (not normalised; the lighting reader normalises it). The sky pictures draw the
// sun there and the track's light and lens flare come from there.
constexpr float SUN_VECTOR[3] = {0.55f, 0.72f, -0.42f};
