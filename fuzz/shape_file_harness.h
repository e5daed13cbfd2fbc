// One fuzz input through the collision-shape reader, as the bytes of a ".shp" file.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/stream.h"
#include "physics/collision_shape.h"

// Aborts when a shape read breaks what the contact code relies on; otherwise returns 0.
inline int fuzz_shape_file(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  auto record = std::make_unique<stream>();
  if (!stream_attach(record.get(), f, 0, STREAM_WHOLE_FILE, 0, 0)) return 0;
  collision_shape* shape = shape_read_stream(record.get(), "@fuzz.shp");
  stream_close(record.get());
  if (!shape) return 0;
  if (shape->sphere_count < 0 || static_cast<size_t>(shape->sphere_count) > size / 2) std::abort();
  if (shape->spheres != reinterpret_cast<shape_sphere*>(shape + 1) || shape->source) std::abort();
  if (std::strcmp(shape->name, "@fuzz.shp") != 0) std::abort();
  if (shape->bounding_radius < 0 || std::isnan(shape->bounding_radius)) std::abort();
  std::free(shape);
  return 0;
}
