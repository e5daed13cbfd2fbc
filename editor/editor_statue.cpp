// Statue picking, dragging, deletion, duplication and even spacing over the statue table.
#include "editor/editor_statue.h"

#include <cmath>
#include <cstdlib>

#include "base/array.h"
#include "base/math_constants.h"
#include "terrain/terrain.h"
#include "track/statue_grid.h"
#include "track/statues.h"

namespace {

// Edits statue_table in place, on behalf of the statue tool. A pick yields a statue index and a
// drag part, which the caller hands back to statue_drag while the button is held. Index-based
// edits pass through this lookup, which refuses statues below first_editable_statue, and the edits
// do nothing on a frozen terrain. Statues that move are reseated, and the statue grid is rebuilt
// after a move, an addition or a removal.
statue* editable_statue(int32_t i) {
  if (!statue_table.data || i < first_editable_statue || i >= statue_table.count) return nullptr;
  return &array_get<statue>(&statue_table, i);
}

float distance2(float ax, float az, float bx, float bz) { return (ax - bx) * (ax - bx) + (az - bz) * (az - bz); }

}  // namespace

// Centres are searched before handles, so a centre under the cursor wins over another statue's
// handle; within a pass the lowest index wins.
int32_t statue_pick_at(float cx, float cz, float unit, int32_t* part) {
  // Squared reach of half a unit, compared with squared distances to spare the root: unit 2 gives
  // 1.
  float r2 = 0.25f * unit * unit;
  *part = STATUE_DRAG_NONE;
  if (!statue_table.data) return -1;
  int32_t first = first_editable_statue < 0 ? 0 : first_editable_statue;
  for (int32_t i = first; i < statue_table.count; ++i) {
    const statue& s = array_get<statue>(&statue_table, i);
    if (distance2(s.x, s.z, cx, cz) < r2) {
      *part = STATUE_DRAG_MOVE;
      return i;
    }
  }
  for (int32_t i = first; i < statue_table.count; ++i) {
    const statue& s = array_get<statue>(&statue_table, i);
    // The handle stands opposite the heading's direction: heading 0 puts it at z - 4 units.
    // statue_drag takes centre minus cursor, so a cursor on the handle gives back the same
    // heading.
    float hx = s.x - 4.0f * unit * std::sin(s.heading), hz = s.z - 4.0f * unit * std::cos(s.heading);
    if (distance2(hx, hz, cx, cz) < r2) {
      *part = STATUE_DRAG_ROTATE;
      return i;
    }
  }
  return -1;
}

void statue_drag(terrain_record* t, int32_t i, int32_t part, float cx, float cz) {
  statue* s = editable_statue(i);
  if (t->frozen || !s) return;
  if (part == STATUE_DRAG_MOVE) {
    s->x = cx;
    s->z = cz;
    s->y = 0.0f;
    statue_reseat(s);
    t->heights_changed = 1;
    statue_grid_rebuild();
  } else if (part == STATUE_DRAG_ROTATE) {
    if (s->heading >= STATUE_FAR_HEADING) return;  // a fixed, unrotated statue: its heading holds its far size
    float dx = s->x - cx, dz = s->z - cz;
    if (dx == 0.0f && dz == 0.0f) return;  // the cursor on the centre names no direction: the heading stays
    float a = std::atan2(dx, dz);
    // An upright statue is marked by a heading of -2 pi or less. Subtracting 4 pi puts the angle
    // between -5 pi and -3 pi, which keeps the mark for the next drag while sine and cosine stay
    // the same.
    s->heading = s->heading > -2.0f * PI_F ? a : a - 4.0f * PI_F;
    statue_reseat(s);
    t->heights_changed = 1;
  }
}

int statue_delete_at(terrain_record* t, float cx, float cz, float reach) {
  if (t->frozen || !statue_table.data) return 0;
  int32_t first = first_editable_statue < 0 ? 0 : first_editable_statue;
  for (int32_t i = first; i < statue_table.count; ++i) {
    statue& s = array_get<statue>(&statue_table, i);
    if (!(distance2(s.x, s.z, cx, cz) < reach * reach)) continue;
    // The shape is freed while the record still holds its pointer, because the removal discards
    // the record.
    std::free(s.shape);
    s.shape = nullptr;
    array_remove(&statue_table, i);
    statue_grid_rebuild();
    t->heights_changed = 1;
    return 1;
  }
  return 0;
}

int32_t statue_duplicate_at(terrain_record* t, int32_t i, float cx, float cz) {
  const statue* found = editable_statue(i);
  if (t->frozen || !found) return -1;
  statue source = *found;  // by value: adding a statue may move the table
  int32_t index = statue_add(cx, source.height_offset, cz, source.heading, source.model_name, source.texture_name,
                             source.shape_name);
  statue_grid_rebuild();
  t->heights_changed = 1;
  return index;
}

int statue_interpolate_from(terrain_record* t, int32_t p) {
  int32_t m = statue_table.data ? statue_table.count : 0;
  // At least one statue must stand between p and the last: with five statues, p may be 2 but not
  // 3.
  if (t->frozen || !editable_statue(p) || p > m - 3) return 0;
  const statue& a = array_get<statue>(&statue_table, p);
  for (int32_t i = p + 1; i < m; ++i) {
    const statue& s = array_get<statue>(&statue_table, i);
    // The whole run, last statue included, is checked before the first move, so a mismatch leaves
    // every statue where it was.
    if (s.model != a.model || s.texture != a.texture || s.model_name != a.model_name ||
        s.texture_name != a.texture_name)
      return -1;
  }
  const statue& b = array_get<statue>(&statue_table, m - 1);
  float ax = a.x, az = a.z, bx = b.x, bz = b.z;
  for (int32_t i = p + 1; i <= m - 2; ++i) {
    statue& s = array_get<statue>(&statue_table, i);
    // With p = 2 and six statues, statues 3 and 4 get 1/3 and 2/3 of the way; the two ends stay
    // put.
    float f = float(i - p) / float(m - 1 - p);
    s.x = ax + f * (bx - ax);
    s.z = az + f * (bz - az);
    s.y = 0.0f;
    statue_reseat(&s);
    t->heights_changed = 1;
  }
  statue_grid_rebuild();
  return 1;
}
