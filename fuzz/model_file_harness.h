// One fuzz input through the ".qm" model reader: every part of an accepted model must be consistent.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/stream.h"
#include "graphics/model_cache.h"
#include "graphics/model_load.h"
#include "graphics/shader_programs.h"

// Aborts on a part whose triangles, bones or weights break their rules. Always returns 0.
inline int fuzz_model_file(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  FILE* f = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  stream* s = static_cast<stream*>(std::malloc(sizeof(stream)));
  if (!stream_attach(s, f, 0, STREAM_WHOLE_FILE, 0, 0)) {
    std::free(s);
    return 0;
  }
  model_record* model = model_read_stream(s, "fuzz.qm");
  for (const mesh_part* p = model; p; p = p->next) {
    if (p->vertex_count < 0 || p->triangle_count < 0 || p->bone_count < 0 || p->bone_count > MAX_BONE) std::abort();
    for (int32_t k = 0; k < p->triangle_count * 3; ++k)
      if (p->triangles[k] < 0 || p->triangles[k] >= p->vertex_count) std::abort();
    if (p->bone_count > 0) {
      for (int32_t v = 0; v < p->vertex_count; ++v) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) {
          int32_t b = p->bone_indices[v * 4 + k];
          if (b < 0 || b >= p->bone_count) std::abort();
          sum += p->bone_weights[v * 4 + k];
        }
        if (std::isfinite(sum) && std::fabs(sum - 1.0f) > 1e-3f) std::abort();
      }
    }
    if ((p->mode == -1.0f) != (p->env_texcoords != nullptr)) std::abort();
  }
  if (model) model_free(model);
  stream_close(s);
  std::free(s);
  return 0;
}
