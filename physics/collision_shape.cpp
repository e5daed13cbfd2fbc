// Reading ".shp" sphere sets, the shape cache and private copies of cached shapes.
#include "physics/collision_shape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "platform/quav_check.h"

namespace {

growable_array shape_cache;  // of collision_shape*, in load order; data null until the first request

size_t shape_bytes(int32_t sphere_count, const char* name) {
  QUAV_CHECK(sphere_count >= 0 && name);
  return sizeof(collision_shape) + static_cast<size_t>(sphere_count) * sizeof(shape_sphere) + std::strlen(name) + 1;
}

// Points the block's spheres and name at its own storage behind the header.
void shape_link(collision_shape* shape) {
  shape->spheres = reinterpret_cast<shape_sphere*>(shape + 1);
  shape->name = reinterpret_cast<const char*>(shape->spheres + shape->sphere_count);
}

constexpr float max_sphere_radius = 1000.0f;  // feet; also the farthest a sphere centre may lie

void shape_refuse(const char* name) {
  char text[600];
  std::snprintf(text, sizeof text, "Error reading '%.512s'", name);
  show_message(text);
}

}  // namespace

// Reads the spheres first into a list that grows with what the file really holds, so a count larger than the
// file can hold never becomes one large allocation.
collision_shape* shape_read_stream(stream* s, const char* name) {
  int32_t count = 0;
  if (stream_scanf(s, "%d", &count) != 1) return nullptr;
  if (count < 0) {
    shape_refuse(name);
    return nullptr;
  }
  growable_array read = array_create(sizeof(shape_sphere));
  for (int32_t i = 0; i < count; ++i) {
    shape_sphere sp;
    if (stream_scanf(s, "%f", &sp.centre[0]) != 1 || stream_scanf(s, "%f", &sp.centre[1]) != 1 ||
        stream_scanf(s, "%f", &sp.centre[2]) != 1 ||
        stream_scanf(s, "%f %f %f %f", &sp.radius, &sp.friction, &sp.spring, &sp.damper) != 4) {
      if (stream_peekc(s) < 0) shape_refuse(name);  // the file ended before its count of spheres
      array_free(&read);
      return nullptr;
    }
    // A number that overflowed to infinity or a sphere larger than any track would turn the bike's bodies into
    // NaN or make every tick's ground walk scan millions of cells.
    bool sane = std::isfinite(sp.radius) && sp.radius <= max_sphere_radius && std::isfinite(sp.friction) &&
                std::isfinite(sp.spring) && std::isfinite(sp.damper);
    for (float c : sp.centre) sane = sane && std::isfinite(c) && std::fabs(c) <= max_sphere_radius;
    if (!sane) {
      shape_refuse(name);
      array_free(&read);
      return nullptr;
    }
    if (!array_append(&read, &sp)) out_of_memory_stop();
  }

  collision_shape* shape = static_cast<collision_shape*>(xmalloc(shape_bytes(count, name)));
  shape->sphere_count = count;
  shape->source = nullptr;
  shape_link(shape);
  if (count > 0) std::memcpy(shape->spheres, read.data, static_cast<size_t>(count) * sizeof(shape_sphere));
  std::memcpy(const_cast<char*>(shape->name), name, std::strlen(name) + 1);
  array_free(&read);
  float bound = 0;
  for (int32_t i = 0; i < count; ++i) {
    const shape_sphere& sp = shape->spheres[i];
    float reach = std::sqrt(sp.centre[0] * sp.centre[0] + sp.centre[1] * sp.centre[1] + sp.centre[2] * sp.centre[2]) +
                  sp.radius;
    if (reach > bound) bound = reach;
  }
  shape->bounding_radius = bound;
  return shape;
}


collision_shape* shape_load(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < shape_cache.count; ++i) {
    collision_shape* cached = array_get<collision_shape*>(&shape_cache, i);
    if (std::strcmp(cached->name, name) == 0) return cached;
  }
  stream* s = file_open(name, "rb");
  if (!s) return nullptr;
  collision_shape* shape = shape_read_stream(s, name);
  file_close(s);
  if (!shape) return nullptr;
  if (!shape_cache.data) shape_cache = array_create(sizeof(collision_shape*));
  array_append(&shape_cache, &shape);  // a cache that cannot grow leaves the shape uncached but usable
  return shape;
}

collision_shape* shape_instance(const char* name) {
  collision_shape* cached = shape_load(name);
  if (!cached) return nullptr;
  size_t bytes = shape_bytes(cached->sphere_count, cached->name);
  collision_shape* copy = static_cast<collision_shape*>(xmalloc(bytes));
  std::memcpy(copy, cached, bytes);
  shape_link(copy);
  copy->source = cached;
  return copy;
}

const char* shape_name(const collision_shape* shape) {
  QUAV_CHECK(shape);
  return shape->name;
}

float shape_radius(const collision_shape* shape) {
  QUAV_CHECK(shape);
  return shape->bounding_radius;
}
