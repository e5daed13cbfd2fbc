// The GLSL source texts of the seven programs and of the lit slots' far twin, by slot.
#pragma once
#include "graphics/shader_programs.h"

struct shader_source {
  const char* name;             // the name in the build log; null for slot 0
  const char* vertex_source;    // one string, beginning with the MAX_BONE definition; null for slot 0
  const char* fragment_source;  // likewise
};

// Indexed by shader_slot. Tests swap a text here to see a failed build.
extern shader_source shader_sources[SHADER_SLOT_COUNT];
// The far twin of the lit slots (1, 3 and 5): lit at the vertices, without the normal and specular maps.
extern shader_source far_lit_source;
// The far twin drawing from a layer of an array texture (built rigid only: its parts come posed). Its first texture
// coordinate carries the layer too, as far_layered_s folds it in, so that a triangle has two values a corner to
// interpolate, not three.
extern shader_source far_layers_source;

// Layers lie FAR_LAYER_SPACING apart in the folded coordinate, the picture's own s 1 past the layer's start: s in
// -1..FAR_LAYER_SPACING-1 comes back whole (a clamped picture shows the same beyond 0..1).
constexpr float FAR_LAYER_SPACING = 4.0f;
inline float far_layered_s(float s, int layer) {
  const float kept = s < -0.99f ? -0.99f : s > FAR_LAYER_SPACING - 1.01f ? FAR_LAYER_SPACING - 1.01f : s;
  return FAR_LAYER_SPACING * float(layer) + 1.0f + kept;
}
