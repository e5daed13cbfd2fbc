// Decal picking, dragging, stamping with orientation and level rules, area selection, erasing and group scaling.
#include "editor/editor_decal.h"

#include <cmath>
#include <cstdlib>

#include "base/array.h"
#include "base/math_constants.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"

namespace {

// Edits the terrain's decal list, in which decals are named by index from three places: the
// current decal, the selected group and the decal grid. Every insertion or removal therefore
// shifts all three, and every move or turn takes the decal out of the grid first and adds it again
// afterwards. A press goes through decal_pick_at, whose returned part is then handed to decal_drag
// on each tick; both can stamp. Changes to the current decal reach the group through
// decal_move_group, which needs its state before and after. A list without data counts as empty.
int32_t decal_count(const decal_tools& k) { return k.terrain->decals.data ? k.terrain->decals.count : 0; }
// The reference points into the list and must not be kept across an insertion, which may move it.
decal& decal_at(const decal_tools& k, int32_t i) { return array_get<decal>(&k.terrain->decals, i); }
int valid(const decal_tools& k, int32_t i) { return i >= 0 && i < decal_count(k); }

int32_t& entry(const decal_tools& k, int32_t j) { return array_get<int32_t>(k.selection, j); }

int selection_find(const decal_tools& k, int32_t i) {
  for (int32_t j = 0; j < k.selection->count; ++j)
    if (entry(k, j) == i) return j;
  return -1;
}

// Angles are changed through here so that sine and cosine, which place the back end and the
// handle, stay in step.
void set_angle(decal& d, float a) {
  d.angle = a;
  d.sine = std::sin(a);
  d.cosine = std::cos(a);
}

float random_angle() {
  int r = std::rand() % 32768;
  return float(r) * (1.0f / 32767.0f) * 2.0f * PI_F - PI_F;
}

// Whether "Hide different" keeps decal i out of reach, judged against the decal p (null for none).
int hidden(const decal_tools& k, const decal* p, int32_t i) {
  // With hiding on and no current decal, every decal is out of reach.
  if (!k.hide_different) return 0;
  return !p || !decal_same_kind(*p, decal_at(k, i));
}

float back_x(const decal_tools& k, const decal& d) { return d.x - 0.5f * k.spacing * d.size * d.sine; }
float back_z(const decal_tools& k, const decal& d) { return d.z - 0.5f * k.spacing * d.size * d.cosine; }
float handle_x(const decal_tools& k, const decal& d) { return d.x - 4.0f * k.unit * d.sine; }
float handle_z(const decal_tools& k, const decal& d) { return d.z - 4.0f * k.unit * d.cosine; }

float distance(float ax, float az, float bx, float bz) { return std::sqrt((ax - bx) * (ax - bx) + (az - bz) * (az - bz)); }

// The direction of the last spaced stamp, kept for a cursor that stands exactly on the decal it steps from.
float last_step_x = 0.0f, last_step_z = 1.0f;

// Inserts a copy of the decal (by value) at index m and keeps the current decal, the group and the grid naming the
// same decals. 0 when the list could not grow.
int insert_decal(const decal_tools& k, int32_t m, const decal& d) {
  if (!array_insert(&k.terrain->decals, m, &d)) return 0;
  if (*k.current >= m) ++*k.current;
  for (int32_t j = 0; j < k.selection->count; ++j)
    if (entry(k, j) >= m) ++entry(k, j);
  // The indices from m on move up before the new decal enters the grid; the other way round, its
  // own entry would be shifted too.
  decal_grid_shift(k.terrain, m, 1);
  decal_grid_add(k.terrain, m);
  return 1;
}

}  // namespace

int decal_same_kind(const decal& a, const decal& b) { return a.pixels == b.pixels && a.texture == b.texture; }

int32_t decal_insert_index(const decal_tools& k, int32_t b) {
  switch (k.level) {
    case DECAL_TOP: return decal_count(k);
    case DECAL_BOTTOM: return 0;
    // Goes to the lower end of the unbroken run of b's kind. For kinds A B B B C and b = 2 this
    // gives 1, and the default case gives 4, just above the run.
    case DECAL_UNDER_CURRENT: {
      int32_t i = b;
      while (i > 0 && decal_same_kind(decal_at(k, i - 1), decal_at(k, b))) --i;
      return i;
    }
    default: {
      int32_t i = b + 1;
      while (i < decal_count(k) && decal_same_kind(decal_at(k, i), decal_at(k, b))) ++i;
      return i;
    }
  }
}

void decal_move_group(const decal_tools& k, const decal& before, const decal& after, float f) {
  float da = after.angle - before.angle;
  // Rotation in the sense of the decal angles, where angle a faces (sin a, cos a): a quarter turn
  // takes the offset (0, 1) to (1, 0).
  float p = f * std::cos(da), q = f * std::sin(da);
  for (int32_t j = 0; j < k.selection->count; ++j) {
    int32_t i = entry(k, j);
    if (!valid(k, i)) continue;
    decal_grid_remove(k.terrain, i);
    decal& d = decal_at(k, i);
    float rx = d.x - before.x, rz = d.z - before.z;
    d.x = after.x + p * rx + q * rz;
    d.z = after.z + p * rz - q * rx;
    float a = after.angle + (d.angle - before.angle);
    // Wraps into -pi..pi: 1.5 pi gives turns = 1.25, whose fraction 0.25 becomes -0.5 pi.
    if (a < -PI_F || a > PI_F) {
      float turns = (a + PI_F) / (2.0f * PI_F);
      a = 2.0f * PI_F * (turns - std::floor(turns)) - PI_F;
    }
    set_angle(d, a);
    decal_grid_add(k.terrain, i);
  }
}

int decal_stamp_copy(const decal_tools& k, int spaced, float cx, float cz) {
  if (!valid(k, *k.current)) return 0;
  const decal before = decal_at(k, *k.current);
  decal copy = before;
  if (spaced) {
    float dx = cx - before.x, dz = cz - before.z, l = std::sqrt(dx * dx + dz * dz);
    if (l > 0.0f) last_step_x = dx / l, last_step_z = dz / l;
    copy.x = before.x + last_step_x * k.spacing * before.size;
    copy.z = before.z + last_step_z * k.spacing * before.size;
  } else {
    copy.x = cx;
    copy.z = cz;
  }
  switch (k.orientation) {
    case DECAL_COPY: break;
    case DECAL_RANDOM: set_angle(copy, random_angle()); break;
    case DECAL_FLOW:
      if (before.x != cx || before.z != cz) set_angle(copy, std::atan2(before.x - cx, before.z - cz));
      break;
    case DECAL_FLOW2: {
      float bx = back_x(k, before), bz = back_z(k, before);
      if (bx != cx || bz != cz) set_angle(copy, std::atan2(bx - cx, bz - cz));
      float h = 0.5f * k.spacing * before.size;
      // Both cases work from the back end of the old decal. Spaced, the copy's front end is set on
      // it; otherwise the copy's back end is set on the cursor. With spacing 1, size 2, the old
      // decal at (0, 0) with angle 0 and the cursor at (0, -3), both give (0, -2).
      if (spaced) {
        copy.x = bx - h * copy.sine, copy.z = bz - h * copy.cosine;
      } else {
        copy.x = cx + h * copy.sine, copy.z = cz + h * copy.cosine;
      }
      break;
    }
    case DECAL_UPHILL: {
      float n[3];
      terrain_face_normal(k.terrain, copy.x, copy.z, n);
      float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      float nx = l > 0.0f ? n[0] / l : 0.0f, nz = l > 0.0f ? n[2] / l : 0.0f;
      // Faces along the horizontal part of the normal, taken at the copy's final place. Below a
      // length of 1/32 the ground is too level to give a direction, so the angle is random.
      set_angle(copy, nx * nx + nz * nz >= 1.0f / 1024.0f ? std::atan2(nx, nz) : random_angle());
      break;
    }
    default: break;
  }
  // Found before the insertion, while the current index still names the original; insert_decal may
  // shift it, so it is then set to the copy.
  int32_t m = decal_insert_index(k, *k.current);
  if (!insert_decal(k, m, copy)) return 0;
  *k.current = m;
  int32_t group = k.selection->count;
  for (int32_t j = 0; j < group; ++j) {
    int32_t source = entry(k, j);
    if (!valid(k, source)) continue;
    const decal member = decal_at(k, source);  // by value: the insertion may move the list
    int32_t m2 = decal_insert_index(k, source);
    if (!insert_decal(k, m2, member)) continue;
    entry(k, j) = m2;
  }
  // Read through the current index again, as the group's insertions may have shifted it. The group
  // copies still lie where their originals do, so one motion from before to after brings them
  // along.
  const decal after = decal_at(k, *k.current);
  decal_move_group(k, before, after, 1.0f);
  return 1;
}

int32_t decal_pick_at(const decal_tools& k, float cx, float cz) {
  if (!k.terrain->decals.data) return DECAL_DRAG_STAMP;
  const decal* p = valid(k, *k.current) ? &decal_at(k, *k.current) : nullptr;
  float reach = 0.5f * k.unit;
  // Centres are tried on all decals before handles, so a centre in reach wins over a handle.
  // Within a pass the lowest index wins.
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < decal_count(k); ++i) {
      if (hidden(k, p, i)) continue;
      const decal& d = decal_at(k, i);
      float x = pass ? handle_x(k, d) : d.x, z = pass ? handle_z(k, d) : d.z;
      if (!(distance(x, z, cx, cz) < reach)) continue;
      // Picking another decal drops the group; picking the current one again keeps it for the
      // drag.
      if (i != *k.current) k.selection->count = 0;
      *k.current = i;
      return pass ? DECAL_DRAG_ROTATE : DECAL_DRAG_MOVE;
    }
  decal_stamp_copy(k, 0, cx, cz);
  return DECAL_DRAG_STAMP;
}

void decal_drag(const decal_tools& k, int32_t part, float cx, float cz) {
  if (!valid(k, *k.current)) return;
  int32_t i = *k.current;
  decal& d = decal_at(k, i);
  if (part == DECAL_DRAG_MOVE) {
    if (!(std::fabs(d.x - cx) >= 0.001f || std::fabs(d.z - cz) >= 0.001f)) return;
    decal_grid_remove(k.terrain, i);
    const decal before = d;
    d.x = cx, d.z = cz;
    const decal after = d;
    decal_grid_add(k.terrain, i);
    decal_move_group(k, before, after, 1.0f);
  } else if (part == DECAL_DRAG_ROTATE) {
    if (d.x == cx && d.z == cz) return;  // no direction to turn to: the decal keeps its angle
    float a = std::atan2(d.x - cx, d.z - cz);
    if (!(std::fabs(d.angle - a) >= 0.001f)) return;
    decal_grid_remove(k.terrain, i);
    const decal before = d;
    set_angle(d, a);
    const decal after = d;
    decal_grid_add(k.terrain, i);
    decal_move_group(k, before, after, 1.0f);
  } else if (part == DECAL_DRAG_STAMP) {
    float reach = distance(cx, cz, d.x, d.z);
    if (k.orientation == DECAL_FLOW2) reach = std::fmin(reach, distance(cx, cz, back_x(k, d), back_z(k, d)));
    // At most one copy per tick, laid by the cursor, so a fast mouse leaves gaps wider than the
    // spacing.
    if (reach > k.spacing * d.size) decal_stamp_copy(k, 0, cx, cz);
  }
}

void decal_select_near(const decal_tools& k, float r, int toggle, float cx, float cz) {
  if (!k.terrain->decals.data) return;
  float reach = std::fmax(r, 0.5f * k.unit);
  const decal* p = valid(k, *k.current) ? &decal_at(k, *k.current) : nullptr;
  for (int32_t i = 0; i < decal_count(k); ++i) {
    if (i == *k.current || hidden(k, p, i)) continue;
    const decal& d = decal_at(k, i);
    if (!(distance(d.x, d.z, cx, cz) < reach || distance(handle_x(k, d), handle_z(k, d), cx, cz) < reach)) continue;
    int32_t j = selection_find(k, i);
    if (j < 0)
      array_append(k.selection, &i);
    else if (toggle)
      array_remove(k.selection, j);
  }
}

void decal_erase_at(const decal_tools& k, float r, float cx, float cz) {
  if (!k.terrain->decals.data) return;
  if (r == 0.0f) r = 0.5f * k.unit;
  // Kept by value, since the current decal may itself be erased while its kind still decides what
  // is hidden.
  int has_p = valid(k, *k.current);
  decal p = {};
  if (has_p) p = decal_at(k, *k.current);
  // i advances only past decals that stay; after a removal the next one has moved into i.
  for (int32_t i = 0; i < decal_count(k);) {
    if (hidden(k, has_p ? &p : nullptr, i) || !(distance(decal_at(k, i).x, decal_at(k, i).z, cx, cz) < r)) {
      ++i;
      continue;
    }
    int32_t j = selection_find(k, i);
    if (j >= 0) array_remove(k.selection, j);
    decal_grid_remove(k.terrain, i);
    array_remove(&k.terrain->decals, i);
    for (int32_t e = 0; e < k.selection->count; ++e)
      if (entry(k, e) >= i) --entry(k, e);
    decal_grid_shift(k.terrain, i, -1);
    if (*k.current > i)
      --*k.current;
    else if (*k.current == i)
      *k.current = -1;
  }
  // Also reached when nothing was current to begin with: the group empties and no replacement is
  // sought. If no decal of the kind is left, the current index stays -1.
  if (*k.current == -1) {
    k.selection->count = 0;
    if (has_p)
      for (int32_t i = decal_count(k) - 1; i >= 0; --i)
        if (decal_same_kind(decal_at(k, i), p)) {
          *k.current = i;
          break;
        }
  }
}

void decal_scale_selection(const decal_tools& k, float f) {
  if (!valid(k, *k.current)) return;
  const decal c = decal_at(k, *k.current);
  // The same decal as before and after means no turn or shift, so only the offsets change: with f
  // = 2 a member 3 units away ends up 6 away.
  decal_move_group(k, c, c, f);
}
