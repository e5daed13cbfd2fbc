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
// The far twin drawing from a layer of an array texture (built rigid only: its parts come posed).
extern shader_source far_layers_source;
