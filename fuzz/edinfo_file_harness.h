// One fuzz input through the editor's "edinfo" reader, as the bytes of the file.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/array.h"
#include "base/stream.h"
#include "editor/editor_files.h"
#include "editor/editor_state.h"

// Aborts when the gradients read break what the editor's tools and drawing rely on; otherwise returns 0.
inline int fuzz_edinfo_file(const uint8_t* data, size_t size) {
  // A writable copy, since fmemopen takes a non-const buffer; it must outlive the stream.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  auto record = std::make_unique<stream>();
  if (!stream_attach(record.get(), f, 0, STREAM_WHOLE_FILE, 0, 0)) return 0;
  // The state is global, so each input starts from a fresh one, with the lists given their element
  // sizes before the reader runs.
  editor_state = {};
  editor_state.gradients = array_create(sizeof(gradient));
  editor_state.decal_selection = array_create(sizeof(int32_t));
  // -1 means nothing is selected, so the check below shows that the reader moved the selection.
  editor_state.selected_gradient = editor_state.selected_point = -1;
  edinfo_read(record.get());
  stream_close(record.get());
  const growable_array& list = editor_state.gradients;
  if (list.count > EDINFO_MAX_GRADIENTS) std::abort();
  // The last gradient read must be the selected one: with three, index 2.
  if (list.count > 0 && editor_state.selected_gradient != list.count - 1) std::abort();
  for (int32_t i = 0; i < list.count; ++i) {
    const gradient& g = array_get<gradient>(&list, i);
    // NaN compares false with everything and would slip past the range test alone.
    for (float v : {g.x0, g.z0, g.x1, g.z1})
      if (!std::isfinite(v) || std::fabs(v) > EDINFO_MAX_COORDINATE) std::abort();
    // Checked before the loop, which uses k for both lists.
    if (g.points.count != g.types.count || g.points.count > EDINFO_MAX_POINTS) std::abort();
    for (int32_t k = 0; k < g.points.count; ++k) {
      const profile_point& p = array_get<profile_point>(&g.points, k);
      if (!std::isfinite(p.distance) || !std::isfinite(p.height) || std::fabs(p.distance) > EDINFO_MAX_COORDINATE)
        std::abort();
      // Distances may repeat but not fall: 0, 5, 5 passes and 0, 5, 4 aborts.
      if (k > 0 && p.distance < array_get<profile_point>(&g.points, k - 1).distance) std::abort();
      if (array_get<uint8_t>(&g.types, k) > 1) std::abort();
    }
  }
  editor_stop();
  return 0;
}
