// Gradient profiles (chord slopes, Hermite curves), linear and radial ramp heights, the gradient operations and
// drags.
#include "editor/editor_gradient.h"

#include <cmath>

#include "base/array.h"
#include "editor/editor_brush.h"
#include "terrain/terrain.h"

namespace {

// Null counts as an empty profile here, which is what lets the height functions take a null
// gradient. The two readers below check neither the pointer nor the index, so callers test the
// count first.
int32_t point_count(const gradient* g) { return g ? g->points.count : 0; }
const profile_point& point(const gradient* g, int32_t i) { return array_get<profile_point>(&g->points, i); }
uint8_t type_of(const gradient* g, int32_t i) { return array_get<uint8_t>(&g->types, i); }

// Rise over run between points a and b; 0 for a segment of no width.
float chord(const gradient* g, int32_t a, int32_t b) {
  float w = point(g, b).distance - point(g, a).distance;
  // Two points may share a distance; returning 0 keeps the division below from giving infinity or
  // NaN.
  if (w == 0.0f) return 0.0f;
  return (point(g, b).height - point(g, a).height) / w;
}

// The axis of the ramp and its length; ends that coincide give +x and 0.
void axis(const gradient* g, float* ux, float* uz, float* length) {
  *ux = g->x1 - g->x0;
  *uz = g->z1 - g->z0;
  *length = std::sqrt(*ux * *ux + *uz * *uz);
  // The negated test also catches a NaN length. Note that ux and uz are not normalised otherwise:
  // callers divide by length themselves.
  if (!(*length > 0.0f)) *ux = 1.0f, *uz = 0.0f, *length = 0.0f;
}

void append_point(gradient* g, float distance, float height, uint8_t type) {
  profile_point p = {distance, height};
  if (!array_append(&g->points, &p)) return;
  // A point without its type would shift the meaning of later indices, so a failed second append
  // takes the first one back.
  if (!array_append(&g->types, &type)) array_pop(&g->points);  // the two arrays keep one count
}

// Type i describes the segment from point i to point i + 1. Removing both entries therefore makes
// the segment before the point reach on to the next one, keeping its own type.
void remove_point(gradient* g, int32_t i) {
  array_remove(&g->points, i);
  array_remove(&g->types, i);
}

// The straight line through the neighbours of point i, at point i's distance.
float neighbour_line(const gradient* g, int32_t i) {
  const profile_point &a = point(g, i - 1), &b = point(g, i), &c = point(g, i + 1);
  float w = c.distance - a.distance;
  // Both neighbours at one distance leave no line to follow; the earlier height stands in.
  if (w == 0.0f) return a.height;
  return a.height + (b.distance - a.distance) * (c.height - a.height) / w;
}

}  // namespace

gradient gradient_create(float x0, float z0, float x1, float z1) {
  gradient g;
  g.x0 = x0, g.z0 = z0, g.x1 = x1, g.z1 = z1;
  g.points = array_create(sizeof(profile_point));
  g.types = array_create(sizeof(uint8_t));
  return g;
}

void gradient_free(gradient* g) {
  array_free(&g->points);
  array_free(&g->types);
}

void gradient_list_free(growable_array* list) {
  // The records own their arrays, so these go before the storage that holds the records.
  for (int32_t i = 0; i < list->count; ++i) gradient_free(&array_get<gradient>(list, i));
  array_free(list);
}

gradient* gradient_at(const growable_array* list, int32_t i) {
  if (!list || !list->data || i < 0 || i >= list->count) return nullptr;
  return &array_get<gradient>(list, i);
}

// The tangent at point i. End points take the slope of their one segment, a point touching a Line
// takes the Line's slope so that a curve runs into it without a kink, and a point between two
// curves takes the mean. With curves through (0, 0), (10, 5), (20, 5) the middle slope is 0.5 *
// (0.5 + 0) = 0.25.
float profile_slope(const gradient* g, int32_t i) {
  int32_t n = point_count(g);
  if (n < 2) return 0.0f;
  if (i < 1) return chord(g, 0, 1);
  if (i >= n - 1) return chord(g, n - 2, n - 1);
  if (type_of(g, i - 1) != SEGMENT_CURVE) return chord(g, i - 1, i);
  if (type_of(g, i) != SEGMENT_CURVE) return chord(g, i, i + 1);
  return 0.5f * (chord(g, i - 1, i) + chord(g, i, i + 1));
}

float profile_segment_height(const gradient* g, int32_t i, float t) {
  int32_t n = point_count(g);
  if (n == 0 || i < 0) return 0.0f;
  if (i >= n - 1) return point(g, n - 1).height;
  float h0 = point(g, i).height, h1 = point(g, i + 1).height;
  float w = point(g, i + 1).distance - point(g, i).distance;
  // The slopes are per unit of distance while t runs from 0 to 1 over the segment, hence the
  // factor w. For (0, 0), (10, 5), (20, 5), all Curve, segment 0 has m0 = 5 and m1 = 2.5, and t =
  // 0.5 gives 2.5 + 0.625 - 0.3125 = 2.8125.
  float m0 = float(profile_slope(g, i) * w);
  float m1 = float(profile_slope(g, i + 1) * w);
  return h0 + m0 * t + (3.0f * (h1 - h0) - 2.0f * m0 - m1) * t * t + (m0 + m1 + 2.0f * (h0 - h1)) * t * t * t;
}

float gradient_profile_eval(const gradient* g, float x) {
  int32_t n = point_count(g);
  if (n == 0) return 0.0f;
  if (x < point(g, 0).distance) return point(g, 0).height;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const profile_point &a = point(g, i), &b = point(g, i + 1);
    // The interval is half open, so a shared distance belongs to the later segment and one of no
    // width never matches; the divisions below rely on that.
    if (!(a.distance <= x && x < b.distance)) continue;
    if (type_of(g, i) == SEGMENT_CURVE) return profile_segment_height(g, i, (x - a.distance) / (b.distance - a.distance));
    return a.height + (x - a.distance) * (b.height - a.height) / (b.distance - a.distance);
  }
  // Reached at or beyond the last point, so the profile continues level there, as it does before
  // the first.
  return point(g, n - 1).height;
}

float gradient_linear_height(const gradient* g, float x, float z) {
  if (point_count(g) == 0) return 0.0f;
  float ux, uz, length;
  axis(g, &ux, &uz, &length);
  // The projection of the map point onto the axis, as a distance from the first end. From (0, 0)
  // to (30, 40) the length is 50, and the point (30, 0) lies at 900 / 50 = 18. Distance to the
  // side has no effect.
  float s = length > 0.0f ? ((x - g->x0) * ux + (z - g->z0) * uz) / length : x - g->x0;
  return gradient_profile_eval(g, s);
}

float gradient_radial_height(const gradient* g, float x, float z) {
  if (point_count(g) == 0) return 0.0f;
  float ux, uz, length;
  axis(g, &ux, &uz, &length);
  float ax = x - g->x0, az = z - g->z0;
  // Just the sign is used, so this is left unscaled by the length.
  float along = length > 0.0f ? ax * ux + az * uz : ax;
  float r;
  if (along >= 0.0f) {
    r = std::sqrt(ax * ax + az * az);
  } else {
    float ex = length > 0.0f ? ux / length : 1.0f, ez = length > 0.0f ? uz / length : 0.0f;
    // Behind the first end the part along the axis is taken out, leaving the distance to the axis
    // line. Both branches agree where along is 0, so the surface has no step. With the axis along
    // +x from (0, 0), the point (3, 4) gives 5 and (-3, 4) gives 4.
    float e = ax * ex + az * ez;
    float px = ax - ex * e, pz = az - ez * e;
    r = std::sqrt(px * px + pz * pz);
  }
  return gradient_profile_eval(g, r);
}

void gradient_flatten_profile(gradient* g) {
  if (!g) return;
  g->points.count = 0;
  g->types.count = 0;
  float dx = g->x1 - g->x0, dz = g->z1 - g->z0;
  append_point(g, 0.0f, 0.0f, SEGMENT_LINE);
  append_point(g, std::sqrt(dx * dx + dz * dz), 0.0f, SEGMENT_LINE);
}

int gradient_is_flat(const gradient* g) {
  // A third point counts as shaping even at height 0, since flattening would lose it. An empty
  // profile passes as flat.
  if (!g || g->points.count > 2) return 0;
  for (int32_t i = 0; i < g->points.count; ++i)
    if (point(g, i).height != 0.0f) return 0;
  return 1;
}

int32_t gradient_append(growable_array* list, float qx, float qz) {
  gradient g = gradient_create(qx, qz, qx + 50.0f, qz);
  int32_t index = list->count;
  if (!array_append(list, &g)) {
    gradient_free(&g);
    return -1;
  }
  // The list's record is filled, not the local one: growing the point arrays may move their data,
  // and the record in the list must hold the current pointers.
  gradient_flatten_profile(&array_get<gradient>(list, index));
  return index;
}

int32_t gradient_append_copy(growable_array* list, int32_t i) {
  const gradient* found = gradient_at(list, i);
  if (!found) return -1;
  // The source by value: its record moves when the list grows, its arrays do not.
  gradient source = *found;
  int32_t index = gradient_append(list, source.x0, source.z0);
  if (index < 0) return -1;
  gradient& g = array_get<gradient>(list, index);
  float ux, uz, length;
  axis(&source, &ux, &uz, &length);
  // The shift is the axis turned a quarter and scaled to 10 units: an axis along +x gives (0,
  // -10), which is also what coinciding ends get.
  float sx = length > 0.0f ? uz * 10.0f / length : 0.0f;
  float sz = length > 0.0f ? -ux * 10.0f / length : -10.0f;
  g.x0 = source.x0 + sx, g.z0 = source.z0 + sz;
  g.x1 = source.x1 + sx, g.z1 = source.z1 + sz;
  // gradient_append has put the two flat points in; they must go before the source's points are
  // copied.
  g.points.count = 0;
  g.types.count = 0;
  for (int32_t k = 0; k < source.points.count; ++k)
    append_point(&g, point(&source, k).distance, point(&source, k).height, type_of(&source, k));
  return index;
}

void gradient_profile_from_ground(gradient* g, const terrain_record* t, const float* heights) {
  if (!g) return;
  g->points.count = 0;
  g->types.count = 0;
  float ux = g->x1 - g->x0, uz = g->z1 - g->z0;
  float length = std::sqrt(ux * ux + uz * uz);
  int32_t level = t->size_exponent;
  if (length > 0.0f)
    for (int64_t k = 0;; ++k) {
      // Multiplying k afresh keeps rounding errors from adding up along a long ramp.
      float d = float(k) * t->cell_size;
      if (!(d < length)) break;
      append_point(g, d,
                   terrain_height_sample(t, heights, level, g->x0 + ux * d / length, g->z0 + uz * d / length),
                   SEGMENT_LINE);
    }
  // The end gets its own sample because the loop stops short of length. With coinciding ends this
  // is the profile's single point, at distance 0.
  append_point(g, length, terrain_height_sample(t, heights, level, g->x1, g->z1), SEGMENT_LINE);
  for (int32_t i = 0; i < g->types.count; ++i) array_get<uint8_t>(&g->types, i) = SEGMENT_CURVE;
  // Going backwards, a removal shifts just the points already visited. A point within 1/1024 of
  // the line between its neighbours goes, and the joined segment becomes a Line: heights 0, 1, 2
  // at equal steps lose the middle one.
  for (int32_t i = g->points.count - 2; i >= 1; --i)
    if (std::fabs(point(g, i).height - neighbour_line(g, i)) < 1.0f / 1024.0f) {
      remove_point(g, i);
      array_get<uint8_t>(&g->types, i - 1) = SEGMENT_LINE;
    }
  // The looser tolerance of 1/16 applies between two curves alone, so the ends of the Lines found
  // above stay put.
  for (int32_t i = g->points.count - 2; i >= 1; --i)
    if (type_of(g, i - 1) == SEGMENT_CURVE && type_of(g, i) == SEGMENT_CURVE &&
        std::fabs(point(g, i).height - neighbour_line(g, i)) < 1.0f / 16.0f)
      remove_point(g, i);
}

int32_t gradient_end_pick(const growable_array* list, float qx, float qz, float reach) {
  int32_t picked = -1;
  float r2 = reach * reach;
  for (int32_t i = 0; list && list->data && i < list->count; ++i) {
    const gradient& g = array_get<gradient>(list, i);
    float a = (g.x0 - qx) * (g.x0 - qx) + (g.z0 - qz) * (g.z0 - qz);
    float b = (g.x1 - qx) * (g.x1 - qx) + (g.z1 - qz) * (g.z1 - qz);
    if (a < r2 || b < r2) picked = i;
  }
  return picked;
}

int32_t profile_point_pick(gradient* g, float cx, float cz, float reach, uint8_t* type) {
  if (!g) return -1;
  int32_t n = g->points.count;
  float r2 = reach * reach;
  for (int32_t i = 0; i < n; ++i) {
    // The graph is drawn on the map from the first end, with height running towards -z. The
    // insertion below inverts this: with the first end at (100, 50), a cursor at (104, 47) means
    // distance 4, height 3.
    float px = g->x0 + point(g, i).distance, pz = g->z0 - point(g, i).height;
    if ((px - cx) * (px - cx) + (pz - cz) * (pz - cz) < r2) {
      *type = type_of(g, i);
      return i;
    }
  }
  if (n < 2) return -1;
  for (int32_t i = 1; i < n; ++i)
    if (g->x0 + point(g, i - 1).distance < cx && cx < g->x0 + point(g, i).distance) {
      profile_point p = {cx - g->x0, g->z0 - cz};
      // The new point takes the type of the segment it splits, so both halves keep it.
      uint8_t t = type_of(g, i - 1);
      if (!array_insert(&g->points, i, &p)) return -1;
      if (!array_insert(&g->types, i, &t)) {
        array_remove(&g->points, i);
        return -1;
      }
      *type = t;
      return i;
    }
  return -1;
}

void gradient_placement_drag(gradient* g, int32_t part, float cx, float cz) {
  if (!g) return;
  int flat = gradient_is_flat(g);
  if (part == 1) {
    if (flat) {
      g->x0 = cx, g->z0 = cz;
    } else {
      // Both ends get the same shift, which keeps the length and so the match with the profile's
      // distances.
      float dx = cx - g->x0, dz = cz - g->z0;
      g->x0 += dx, g->z0 += dz, g->x1 += dx, g->z1 += dz;
    }
  } else if (part == 2) {
    // A flat ramp may change length freely; its points are left alone here and brought into step
    // when the button is released.
    if (flat) {
      g->x1 = cx, g->z1 = cz;
      return;
    }
    float dx = cx - g->x0, dz = cz - g->z0;
    float l = std::sqrt(dx * dx + dz * dz);
    if (!(l > 0.0f)) {  // the cursor on the first end: the ramp keeps pointing where it pointed
      dx = g->x1 - g->x0, dz = g->z1 - g->z0;
      l = std::sqrt(dx * dx + dz * dz);
      if (!(l > 0.0f)) return;
    }
    // The profile's last distance sets the length, not the present ends. A gradient that is not
    // flat has at least one point, so the index is valid. With reach 50, the first end at (0, 0)
    // and the cursor at (3, 4), the second end lands on (30, 40).
    float reach = point(g, g->points.count - 1).distance;
    g->x1 = g->x0 + dx / l * reach;
    g->z1 = g->z0 + dz / l * reach;
  }
}

int32_t gradient_edit_drag(gradient* g, int32_t p, float cx, float cz, float granularity) {
  if (!g || p < 0 || p >= g->points.count) return p;
  float d = cx - g->x0, e = g->z0 - cz;
  if (granularity != 0.0f) {
    // Rounds to the nearest multiple: with granularity 0.5, 3.3 becomes floor(6.6 + 0.5) * 0.5 =
    // 3.5.
    d = std::floor(d / granularity + 0.5f) * granularity;
    e = std::floor(e / granularity + 0.5f) * granularity;
  }
  int32_t n = g->points.count;
  profile_point& q = array_get<profile_point>(&g->points, p);
  // The end points keep their distances, so the profile goes on spanning the same length.
  if (p == 0 || p == n - 1) {
    q.height = e;
    return p;
  }
  // Strict comparisons keep the distances increasing, which evaluation and insertion depend on.
  if (point(g, p - 1).distance < d && d < point(g, p + 1).distance) {
    q.distance = d;
    q.height = e;
    return p;
  }
  remove_point(g, p);
  return -1;
}
