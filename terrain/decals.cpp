// The decal index: sorted buckets of decal indices over an 8 x 8 grid, and the ground a decal touches.
#include "terrain/decals.h"

#include <cmath>

#include "base/array.h"
#include "platform/quav_check.h"
#include "terrain/ground_stale.h"
#include "terrain/terrain.h"

// Finds the decals near a piece of ground without walking the whole list. Each grid bucket holds
// the ascending indices of the decals whose bounding box meets it, and a query merges the buckets
// it covers into one ascending list. Adding and removing both work out the buckets from the
// decal's present fields, so a decal has to be removed before it is moved, turned or resized. Both
// also flag the ground beneath as stale.
void decal_half_extents(const decal* d, float* ex, float* ez) {
  // Size 2 and aspect 3 make the first axis 6 long; turned by a quarter circle, the half-extents
  // are 1 in x and 3 in z.
  float a = d->size * d->aspect;
  float along_x = a * d->cosine / 2.0f, across_x = d->size * d->sine / 2.0f;
  float along_z = a * d->sine / 2.0f, across_z = d->size * d->cosine / 2.0f;
  *ex = std::fabs(along_x) + std::fabs(across_x);
  *ez = std::fabs(along_z) + std::fabs(across_z);
}

namespace {

int32_t bucket_of(const terrain_record* t, float q) {
  float b = std::floor(q / t->terrain_size * 8.0f);
  // Positions off the terrain, and NaN, fall into an edge bucket, and queries clamp the same way,
  // so outlying decals are still found. With a terrain size of 100, q = 30 gives 2.4 and bucket 2.
  if (!(b >= 0.0f)) return 0;
  if (b > 7.0f) return 7;
  return int32_t(b);
}

// Columns follow x and rows follow z; both ends are inclusive.
struct bucket_range {
  int32_t c0, c1, r0, r1;
};

bucket_range decal_buckets(const terrain_record* t, int32_t i) {
  const decal& d = array_get<decal>(&t->decals, i);
  float ex, ez;
  decal_half_extents(&d, &ex, &ez);
  return {bucket_of(t, d.x - ex), bucket_of(t, d.x + ex), bucket_of(t, d.z - ez), bucket_of(t, d.z + ez)};
}

// Merges two ascending lists into out, keeping an index present in both once.
void merge_into(growable_array* out, const growable_array* a, const growable_array* b) {
  out->count = 0;
  int32_t i = 0, j = 0;
  while (i < a->count || j < b->count) {
    int32_t v;
    if (j >= b->count || (i < a->count && array_get<int32_t>(a, i) < array_get<int32_t>(b, j))) {
      v = array_get<int32_t>(a, i++);
    } else if (i >= a->count || array_get<int32_t>(b, j) < array_get<int32_t>(a, i)) {
      v = array_get<int32_t>(b, j++);
    } else {
      // Equal heads: the index is taken from one list and both move on, which is what removes
      // repeats.
      v = array_get<int32_t>(a, i++);
      ++j;
    }
    array_append(out, &v);  // a list that cannot grow drops the entry
  }
}

}  // namespace

void decal_list_create(terrain_record* t) {
  t->decals = array_create(sizeof(decal));
  for (auto& row : t->decal_grid)
    for (auto& bucket : row) bucket = array_create(sizeof(int32_t));
  for (auto& q : t->decal_query) q = array_create(sizeof(int32_t));
}

void decal_list_free(terrain_record* t) {
  array_free(&t->decals);
  for (auto& row : t->decal_grid)
    for (auto& bucket : row) array_free(&bucket);
  for (auto& q : t->decal_query) array_free(&q);
}

void decal_grid_add(terrain_record* t, int32_t i) {
  QUAV_CHECK(t->decals.data && i >= 0 && i < t->decals.count);
  decal_touch_ground(t, i);
  bucket_range r = decal_buckets(t, i);
  for (int32_t row = r.r0; row <= r.r1; ++row)
    for (int32_t column = r.c0; column <= r.c1; ++column) {
      growable_array* b = &t->decal_grid[row][column];
      // The index goes in behind the smaller ones; merge_into depends on this order.
      int32_t at = 0;
      while (at < b->count && array_get<int32_t>(b, at) <= i) ++at;
      array_insert(b, at, &i);  // when the bucket cannot grow the decal stays out of it
    }
}

void decal_grid_remove(terrain_record* t, int32_t i) {
  QUAV_CHECK(t->decals.data && i >= 0 && i < t->decals.count);
  // The ground is flagged while the decal's fields still tell where it lay.
  decal_touch_ground(t, i);
  bucket_range r = decal_buckets(t, i);
  for (int32_t row = r.r0; row <= r.r1; ++row)
    for (int32_t column = r.c0; column <= r.c1; ++column) {
      growable_array* b = &t->decal_grid[row][column];
      for (int32_t at = 0; at < b->count; ++at)
        if (array_get<int32_t>(b, at) == i) {
          array_remove(b, at);
          break;
        }
    }
}

void decal_grid_shift(terrain_record* t, int32_t a, int32_t b) {
  for (auto& row : t->decal_grid)
    for (auto& bucket : row)
      for (int32_t at = 0; at < bucket.count; ++at) {
        // A negative b closes the gap after a list removal: a = 4 and b = -1 turn 4 into 3 and 5
        // into 4. Entries of the removed index must be gone first, or it would appear twice.
        int32_t& v = array_get<int32_t>(&bucket, at);
        if (v >= a) v += b;
      }
}

void decal_grid_rebuild(terrain_record* t) {
  // Resetting the count keeps the bucket's storage for refilling.
  for (auto& row : t->decal_grid)
    for (auto& bucket : row) bucket.count = 0;
  for (int32_t i = 0; i < t->decals.count; ++i) decal_grid_add(t, i);
}

const growable_array* decal_grid_query(terrain_record* t, float x0, float z0, float x1, float z1) {
  int32_t c0 = bucket_of(t, x0), c1 = bucket_of(t, x1), r0 = bucket_of(t, z0), r1 = bucket_of(t, z1);
  // A query within one bucket returns the bucket itself, so adding or removing decals while
  // walking the result changes it.
  if (c0 == c1 && r0 == r1) return &t->decal_grid[r0][c0];
  growable_array* gathered = &t->decal_query[0];
  gathered->count = 0;
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t column = c0; column <= c1; ++column) {
      // The two query lists take turns, because merge_into empties its output before reading its
      // inputs.
      growable_array* out = gathered == &t->decal_query[0] ? &t->decal_query[1] : &t->decal_query[0];
      merge_into(out, gathered, &t->decal_grid[row][column]);
      gathered = out;
    }
  return gathered;
}

void decal_touch_ground(terrain_record* t, int32_t i) {
  QUAV_CHECK(t->decals.data && i >= 0 && i < t->decals.count);
  const decal& d = array_get<decal>(&t->decals, i);
  float ex, ez;
  decal_half_extents(&d, &ex, &ez);
  float cs = t->cell_size;
  auto cell = [cs](float w) {  // trunc(w / cs), kept where an integer holds it
    float c = std::trunc(w / cs);
    if (!(c >= -1.0e9f)) return int64_t(-1000000000);
    if (c > 1.0e9f) return int64_t(1000000000);
    return int64_t(c);
  };
  ground_flag_grid_box(t, cell(d.x - ex), cell(d.z - ez), cell(d.x + ex), cell(d.z + ez));
}
