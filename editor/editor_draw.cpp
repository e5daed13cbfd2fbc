// The editor screen: the orthographic top view of the terrain with its statues, the current tool's overlay (brush,
// snap cell, gradients, gates, billboards, statues, decals), and the panel down the left edge with its read-outs.
#include "editor/editor_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/array.h"
#include "base/math_constants.h"
#include "editor/editor_keys.h"
#include "editor/editor_state.h"
#include "editor/editor_tools.h"
#include "graphics/font.h"
#include "graphics/model_draw.h"
#include "graphics/shader_programs.h"
#include "graphics/texture_cache.h"
#include "scene/scene_services.h"
#include "shell/ui.h"
#include "terrain/decals.h"
#include "terrain/ground_settings.h"
#include "terrain/ground_synth.h"
#include "terrain/lighting.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_height.h"
#include "track/billboards.h"
#include "track/statue_draw.h"
#include "track/statues.h"
#include "track/timing_gates.h"

namespace {

// A full turn takes 64 of these steps, the same division that ring and circle use.
constexpr float ARC_STEP = PI_F / 32.0f;
constexpr float GREY = 0.5f;
constexpr int32_t COARSE_GROUND_ONLY = 6;
constexpr int32_t MAX_CURVE_SAMPLES = 65536;  // of one Curve segment of the profile graph  // ground_texture_skip that leaves out every fine clip level

// Symbols are drawn in two passes, so each needs two greys, where 0 is black and 1 is white. The
// wide pass stays visible as a border around the narrow one, which keeps a symbol readable on both
// light and dark ground.
struct symbol_colours {
  float edge;  // grey level of the wide pass
  float fill;  // grey level of the narrow pass
};
constexpr symbol_colours SELECTED = {0.0f, 1.0f};
constexpr symbol_colours OTHERS = {GREY, 0.0f};

// The angle starts at +z and grows towards +x: t = 0 gives (cx, cz + q) and t = pi/2 gives (cx +
// q, cz). That is the angle std::atan2(dx, dz) returns, with x first, and callers must keep that
// argument order.
void point_at(float cx, float cz, float q, float t) { glVertex3f(cx + q * std::sin(t), 0.0f, cz + q * std::cos(t)); }

// The band of width w is centred on radius r. A quad strip does not close itself, so the loop runs
// to 64 inclusive and repeats the first pair of points at a full turn.
void ring(float cx, float cz, float r, float w) {
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 64; ++i) {
    const float t = float(i) * PI_F / 32.0f;
    point_at(cx, cz, r - w / 2, t);
    point_at(cx, cz, r + w / 2, t);
  }
  glEnd();
}

// A line loop joins its last point to the first, so 64 points are enough here, where ring needs 65
// pairs.
void circle(float cx, float cz, float r) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 64; ++i) point_at(cx, cz, r, float(i) * 2.0f * PI_F / 64.0f);
  glEnd();
}

// Points of an arc from a0 to a1 in steps of pi/32, the last exactly at a1.
void arc(float cx, float cz, float r, float a0, float a1) {
  // Only vertices are emitted, so the caller must have a primitive open. That lets two arcs, or an
  // arc and a single point, join into one outline. The exact end point matters because the span
  // need not be a whole number of steps.
  for (float a = a0; a < a1; a += ARC_STEP) point_at(cx, cz, r, a);
  point_at(cx, cz, r, a1);
}

void grey(float level, float alpha = 1.0f) { glColor4f(level, level, level, alpha); }

// A handle: a wide ring in the edge colour, then a narrow one in the fill colour.
void ring_symbol(float cx, float cz, float u, symbol_colours c, float alpha = 1.0f) {
  // With u = 1 the wide ring covers radii 0.3125 to 0.6875 and the narrow one 0.375 to 0.625,
  // which leaves a border of 0.0625 on both sides. The narrow ring must come second, or the wide
  // one would cover it.
  grey(c.edge, alpha);
  ring(cx, cz, 0.5f * u, 0.375f * u);
  grey(c.fill, alpha);
  ring(cx, cz, 0.5f * u, 0.25f * u);
}

// The arrow lies along -z, with a ring at the origin and another at distance d. For r = 0.5 and d
// = 4 the shaft runs from z = -0.5 to z = -3.5, between the facing sides of the two rings.
void arrow(float r, float d, float w) {
  ring(0, 0, r, w);
  ring(0, -d, r, w);
  glBegin(GL_QUADS);
  glVertex3f(w / 2, 0, -r);
  glVertex3f(w / 2, 0, r - d);
  glVertex3f(-w / 2, 0, r - d);
  glVertex3f(-w / 2, 0, -r);
  // The two barbs run back from the tip at 45 degrees. A slanted stroke of width w measures w *
  // sqrt(2) along the z axis, and h is half of that, so the barbs come out as thick as the shaft.
  // For d = 4 they reach x = -1 and x = 1.
  const float h = w * std::sqrt(2.0f) / 2.0f, tip = r - d;
  glVertex3f(0, 0, tip + h);
  glVertex3f(0, 0, tip - h);
  glVertex3f(-d / 4 - h, 0, r - 3 * d / 4);
  glVertex3f(-d / 4, 0, r - 3 * d / 4 + h);
  glVertex3f(0, 0, tip - h);
  glVertex3f(0, 0, tip + h);
  glVertex3f(d / 4, 0, r - 3 * d / 4 + h);
  glVertex3f(d / 4 + h, 0, r - 3 * d / 4);
  glEnd();
}

// The angle is in radians and is converted for glRotatef. Because the arrow lies along -z, it
// points towards (-sin angle, -cos angle) on the map. The scale by u comes last, so arrow can work
// in units of one symbol.
void arrow_symbol(float x, float z, float angle, float u, symbol_colours c) {
  glPushMatrix();
  glTranslatef(x, 0, z);
  glRotatef(angle * 180.0f / PI_F, 0, 1, 0);
  glScalef(u, u, u);
  grey(c.edge);
  arrow(0.5f, 4.0f, 0.375f);
  grey(c.fill);
  arrow(0.5f, 4.0f, 0.25f);
  glPopMatrix();
}

// The brush outline at the cursor: circles, or capsules to the line anchor.
void brush_outline(float mx, float mz) {
  const editor_state_record& e = editor_state;
  const float radii[2] = {editor_brush_inner_radius(), editor_brush_radius()};
  glColor4f(1, 1, 1, 1);
  for (int k = 0; k < 2; ++k) {
    // With no focus the inner outline is left out and only the outer radius is drawn.
    if (k == 0 && !(editor_widgets.focus.value > 0)) continue;
    const float r = radii[k];
    // A negative x marks that no line anchor is set, which is how editor_start leaves it.
    if (e.line_anchor[0] < 0) {
      circle(mx, mz, r);
      continue;
    }
    const float ax = e.line_anchor[0], az = e.line_anchor[1];
    // The direction from the cursor to the anchor. Each half circle faces away from the other end,
    // and the line loop adds the two straight sides. With the anchor straight towards +z, a is 0
    // and the cursor's arc runs from pi/2 to 3 pi/2, around its -z side.
    const float a = std::atan2(ax - mx, az - mz);
    glBegin(GL_LINE_LOOP);
    arc(mx, mz, r, a + PI_F / 2, a + 3 * PI_F / 2);
    arc(ax, az, r, a - PI_F / 2, a + PI_F / 2);
    glEnd();
  }
}

void snap_cell(float mx, float mz) {
  const terrain_record* t = editor_state.terrain;
  const float s = editor_actual_strength();
  float step = t->cell_size;
  // The cell side is the terrain's cell size doubled until it is at least the strength: a cell
  // size of 1 and a strength of 5 give 8. The limit of 64 rounds ends the loop even when doubling
  // cannot reach the strength, as with a cell size of zero.
  for (int i = 0; i < 64 && step < s; ++i) step *= 2;
  // Rounding down to a multiple of step lines the square up with the map origin, so it jumps from
  // cell to cell instead of sliding along with the cursor.
  const float x0 = std::floor(mx / step) * step, z0 = std::floor(mz / step) * step;
  glColor4f(1, 1, 1, 1);
  glBegin(GL_LINE_LOOP);
  glVertex3f(x0, 0, z0);
  glVertex3f(x0 + step, 0, z0);
  glVertex3f(x0 + step, 0, z0 + step);
  glVertex3f(x0, 0, z0 + step);
  glEnd();
}

float distance(float ax, float az, float bx, float bz) { return std::sqrt((ax - bx) * (ax - bx) + (az - bz) * (az - bz)); }

void gradient_symbols(float u) {
  const editor_state_record& e = editor_state;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int32_t i = 0; i < e.gradients.count; ++i) {
    const gradient& g = array_get<gradient>(&e.gradients, i);
    const bool selected = i == e.selected_gradient;
    // Only the selected gradient is opaque, and only while gradients are being placed. With the
    // other tools all of them are faint, so that the brush or the profile graph stands out.
    const float alpha = selected && e.tool == TOOL_GRADIENT_PLACEMENT ? 1.0f : 0.25f;
    glColor4f(1, 1, 1, alpha);
    glBegin(GL_LINES);
    glVertex3f(g.x0, 0, g.z0);
    glVertex3f(g.x1, 0, g.z1);
    // These two lines make a cross at the start point, which tells it from the end point, since
    // both carry the same ring.
    glVertex3f(g.x0 - 2 * u, 0, g.z0);
    glVertex3f(g.x0 + 2 * u, 0, g.z0);
    glVertex3f(g.x0, 0, g.z0 - 2 * u);
    glVertex3f(g.x0, 0, g.z0 + 2 * u);
    glEnd();
    ring_symbol(g.x0, g.z0, u, {0.0f, 1.0f}, alpha);
    ring_symbol(g.x1, g.z1, u, {0.0f, 1.0f}, alpha);
    if (!selected) continue;
    glColor4f(1, 1, 1, 0.25f);
    // While a profile point is selected for editing, the circle shows that point's distance from
    // the start. Otherwise it passes through the gradient's end point. An index past the end of
    // the list draws no circle.
    if (e.tool == TOOL_GRADIENT_EDIT && e.selected_point >= 0) {
      if (e.selected_point < g.points.count)
        circle(g.x0, g.z0, array_get<profile_point>(&g.points, e.selected_point).distance);
    } else {
      circle(g.x0, g.z0, distance(g.x0, g.z0, g.x1, g.z1));
    }
  }
  glDisable(GL_BLEND);
}

// Draws a grid over heights 0 to 100 and distances d0 to d1, with height going towards -z. The
// vertical lines are counted from d0, not from zero. A step of 10 gives 11 height lines, the last
// exactly at 100.
void level_lines(float d0, float d1, float step, float alpha) {
  glColor4f(0, 0, 0, alpha);
  glBegin(GL_LINES);
  for (int j = 0; float(j) * step <= 100.0f; ++j) {
    glVertex3f(d0, 0, -float(j) * step);
    glVertex3f(d1, 0, -float(j) * step);
  }
  // The limit on j keeps a very long profile from drawing lines without end.
  for (int j = 0; float(j) * step <= d1 - d0 && j < 100000; ++j) {
    glVertex3f(d0 + float(j) * step, 0, 0);
    glVertex3f(d0 + float(j) * step, 0, -100);
  }
  glEnd();
}

// The graph lies on the map itself, with its origin at the gradient's start point: distance runs
// towards +x and height towards -z, which is up on the screen. One unit of height therefore takes
// as much room as one unit of distance.
void profile_graph(float u) {
  const editor_state_record& e = editor_state;
  if (e.selected_gradient < 0 || e.selected_gradient >= e.gradients.count) return;
  const gradient& g = array_get<gradient>(&e.gradients, e.selected_gradient);
  const int32_t n = g.points.count;
  if (n < 1) return;
  auto point = [&](int32_t i) { return array_get<profile_point>(&g.points, i); };
  const float d_first = point(0).distance, d_last = point(n - 1).distance;
  glPushMatrix();
  glTranslatef(g.x0, 0, g.z0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 0.25f);
  glBegin(GL_QUADS);
  glVertex3f(d_first, 0, 0);
  glVertex3f(d_last, 0, 0);
  glVertex3f(d_last, 0, -100);
  glVertex3f(d_first, 0, -100);
  glEnd();
  level_lines(d_first, d_last, 10.0f, 0.25f);
  level_lines(d_first, d_last, 2.5f, 0.0625f);
  glDisable(GL_BLEND);
  glColor4f(0, 0, 0, 1);
  glBegin(GL_LINE_LOOP);
  glVertex3f(d_first, 0, 0);
  for (int32_t i = 0; i < n; ++i) {
    const profile_point p = point(i);
    // A type belongs to the segment that starts at its point, and 1 means Curve. The last point
    // starts no segment, so it is plotted as a plain vertex whatever its type.
    const bool curve = i + 1 < n && i < g.types.count && array_get<uint8_t>(&g.types, i) == 1;
    if (curve) {
      const float d_next = point(i + 1).distance;
      // Samples a quarter unit apart, counted in integers so that far distances cannot stall the loop.
      const int32_t samples = int32_t(std::min(std::ceil((d_next - p.distance) / 0.25f), float(MAX_CURVE_SAMPLES)));
      // Points at distances 10 and 11 give four samples, at 0, 0.25, 0.5 and 0.75 of the segment;
      // the next point's own turn supplies the end. Two points at the same distance give no
      // samples, so the division by the segment length is not reached. Beyond the sample limit a
      // straight line leads on to the next point.
      for (int32_t k = 0; k < samples; ++k) {
        const float d = p.distance + 0.25f * float(k);
        glVertex3f(d, 0, -gradient_segment_eval(&g, i, (d - p.distance) / (d_next - p.distance)));
      }
    } else {
      glVertex3f(p.distance, 0, -p.height);
    }
  }
  // The outline ends on the base line below the last point, and the loop's closing edge then runs
  // along that base line to the start.
  glVertex3f(d_last, 0, 0);
  glEnd();
  for (int32_t i = 0; i < n; ++i)
    ring_symbol(point(i).distance, -point(i).height, u, i == e.selected_point ? SELECTED : OTHERS);
  glPopMatrix();
}

void gate_symbols(float u) {
  const editor_state_record& e = editor_state;
  for (int32_t k = 0; k < timing_gate_count; ++k) {
    const timing_gate& g = timing_gate_table[k];
    const bool selected = k == e.selected_gate;
    const float x = g.position[0], z = g.position[2];
    const float a = std::atan2(g.direction[0], g.direction[2]);
    grey(selected ? 1.0f : 0.0f);
    glBegin(GL_LINE_LOOP);
    // The half circle is centred on the gate's direction, and the vertex at the gate's position
    // follows it, so the outline closes through the centre.
    arc(x, z, g.radius, a - PI_F / 2, a + PI_F / 2);
    glVertex3f(x, 0, z);
    glEnd();
    float tip[2];
    editor_gate_tip(g, tip);
    ring_symbol(x, z, u, selected ? SELECTED : OTHERS);
    ring_symbol(tip[0], tip[1], u, selected ? SELECTED : OTHERS);
  }
  // The numbers have a loop of their own, after all the outlines and rings, so that a neighbouring
  // gate's symbols are not drawn over them.
  for (int32_t k = 0; k < timing_gate_count; ++k) {
    const timing_gate& g = timing_gate_table[k];
    char number[16];
    std::snprintf(number, sizeof number, "%d", k);
    glPushMatrix();
    glTranslatef(g.position[0], g.position[1], g.position[2]);
    // Text stands upright in the x-y plane. This turn lays it flat on the map with its top towards
    // -z, which is up on the screen. The scale is in map units, so unlike the rings the numbers do
    // not depend on the symbol unit.
    glRotatef(-90, 1, 0, 0);
    glScalef(25, 25, 25);
    text_draw_white(number);
    glPopMatrix();
  }
  glDisable(GL_TEXTURE_2D);
}

void billboard_circles(float u) {
  const editor_state_record& e = editor_state;
  auto draw = [&](const billboard& b, symbol_colours c) {
    grey(c.fill);
    // The radius is half of size times aspect: a size of 20 with an aspect of 1.5 gives 15.
    circle(b.x, b.z, b.size * b.aspect / 2);
    ring_symbol(b.x, b.z, u, c);
  };
  // Billboards before the first editable one get no symbol. The lower bound of 0 keeps a negative
  // start value from being used as an index.
  for (int32_t i = std::max(first_editable_billboard, 0); i < billboard_table.count; ++i)
    draw(array_get<billboard>(&billboard_table, i), OTHERS);
  // The selected billboard is drawn a second time, after the others, so that its colours end up on
  // top where symbols overlap.
  if (e.selected_billboard >= 0 && e.selected_billboard < billboard_table.count)
    draw(array_get<billboard>(&billboard_table, e.selected_billboard), SELECTED);
}

void statue_arrows(float u) {
  for (int32_t i = 0; i < statue_table.count; ++i) {
    const statue& s = array_get<statue>(&statue_table, i);
    arrow_symbol(s.x, s.z, s.heading, u, i == editor_state.selected_statue ? SELECTED : OTHERS);
  }
}

bool in_selection(int32_t decal_index) {
  const growable_array& list = editor_state.decal_selection;
  for (int32_t i = 0; i < list.count; ++i)
    if (array_get<int32_t>(&list, i) == decal_index) return true;
  return false;
}

void decal_arrows(float mx, float mz, float u) {
  terrain_record* t = editor_state.terrain;
  if (!t->decals.data) return;
  const int32_t current = editor_state.current_decal;
  const bool current_valid = current >= 0 && current < t->decals.count;
  const bool hide = editor_widgets.hide_different.index == 1;
  // Hiding different decals compares each one with the current decal, so without a valid current
  // decal there is nothing to compare and no arrow is drawn.
  if (hide && !current_valid) return;
  const growable_array* near = decal_grid_query(t, mx - 100, mz - 100, mx + 100, mz + 100);
  // The query list is the terrain's own and the drawing queries nothing else: copy the indices first anyway.
  for (int32_t k = 0; near && k < near->count; ++k) {
    const int32_t i = array_get<int32_t>(near, k);
    if (i < 0 || i >= t->decals.count) continue;
    const decal& d = array_get<decal>(&t->decals, i);
    // The query covers a square, and this test cuts it down to a circle of radius 100: a decal 90
    // away along both axes is about 127 away and is skipped.
    if (distance(d.x, d.z, mx, mz) > 100) continue;
    if (hide) {
      const decal& c = array_get<decal>(&t->decals, current);
      if (d.texture != c.texture || d.pixels != c.pixels) continue;
    }
    // The current decal is tested first, so it keeps the white fill even when it is also in the
    // selection, whose other members are filled grey.
    const symbol_colours colours = i == current ? symbol_colours{0.0f, 1.0f}
                                   : in_selection(i) ? symbol_colours{0.0f, GREY}
                                                     : symbol_colours{GREY, 0.0f};
    arrow_symbol(d.x, d.z, d.angle, u, colours);
  }
}

// Must run after draw_view has set the view matrix, because OpenGL transforms a light position by
// the modelview matrix in force at the glLightfv call. It leaves the depth function at GL_ALWAYS,
// which the overlay drawn next relies on.
void statues_pass() {
  const track_lighting_record& l = track_lighting;
  // The zero in the fourth place makes this a light from a direction, so the sun shines from the
  // same side on all statues.
  const float position[4] = {l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0.0f};
  const float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1.0f};
  const float sun[4] = {l.sun_colour[0], l.sun_colour[1], l.sun_colour[2], 1.0f};
  const float global[4] = {l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1.0f};
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, sun);
  glLightfv(GL_LIGHT0, GL_SPECULAR, sun);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  // Statues need a real depth test, so that nearer parts hide farther ones. They are tested
  // against the depth the terrain has just written.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 0.75f);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glColor4f(0, 0, 0, 1);
  for (int32_t i = 0; i < statue_table.count; ++i) {
    const statue& s = array_get<statue>(&statue_table, i);
    if (!s.model) continue;
    const float* f = s.frame;
    // The frame holds its 3 by 3 matrix row by row while OpenGL reads column by column, so it is
    // transposed here. The statue's position fills the last column.
    const float m[16] = {f[0], f[3], f[6], 0, f[1], f[4], f[7], 0, f[2], f[5], f[8], 0, s.x, s.y, s.z, 1};
    glPushMatrix();
    glMultMatrixf(m);
    mesh_draw_wire(s.model);
    glPopMatrix();
  }
  const float eye[3] = {0.0f, 1000.0f, 0.0f};
  statues_draw(eye);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDepthFunc(GL_ALWAYS);
}

// Expects the map transform from draw_view to be in force, since the shapes are given in map
// coordinates. Only their line widths are in pixels. Symbols take their size from u.
void tool_overlay(float mx, float mz) {
  const float u = symbol_unit();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  switch (editor_state.tool) {
    case TOOL_RAISE:
    case TOOL_LOWER:
    case TOOL_SMOOTH:
    case TOOL_SMUDGE:
    case TOOL_TILEMAP_EDIT: brush_outline(mx, mz); break;
    case TOOL_SNAP: snap_cell(mx, mz); break;
    case TOOL_GRADIENT_LINEAR_PAINT:
    case TOOL_GRADIENT_LINEAR_ADD:
    case TOOL_GRADIENT_RADIAL_PAINT:
    case TOOL_GRADIENT_RADIAL_ADD:
      gradient_symbols(u);
      brush_outline(mx, mz);
      break;
    case TOOL_GRADIENT_PLACEMENT: gradient_symbols(u); break;
    case TOOL_GRADIENT_EDIT:
      // Without a valid selected gradient this tool shows no overlay at all, not even the other
      // gradients.
      if (editor_state.selected_gradient >= 0 && editor_state.selected_gradient < editor_state.gradients.count) {
        gradient_symbols(u);
        profile_graph(u);
      }
      break;
    case TOOL_TIMING_GATE: gate_symbols(u); break;
    case TOOL_BILLBOARDS: billboard_circles(u); break;
    case TOOL_STATUES: statue_arrows(u); break;
    case TOOL_DECALS: decal_arrows(mx, mz, u); break;
    default: break;
  }
}

// A text row of the panel in the heading colours.
void text_row(ui_page* page, const char* text) {
  ui_advance(page, 0, -1.5f);
  ui_text_box(text, ui_palette[UI_HEADING].text, ui_palette[UI_HEADING].box, 20.0f, 0.0f);
}

// The switch-point state of the selected gate from the lap lists.
const char* switch_point_text() {
  const int32_t gate = editor_state.selected_gate;
  int32_t plain = 0, offset = 0;
  // The lap lists lie one after the other in gate_sequence, first lap then normal lap, and are
  // searched as one. A null list counts as empty, which ends in "Gate not referenced".
  const int32_t entries = gate_sequence ? first_lap_steps + normal_lap_steps : 0;
  for (int32_t i = 0; i < entries; ++i) {
    // A gate can be listed under its own number or under that number plus AI_SWITCH_OFFSET. Gate 5
    // listed once each way gives one of both counts, and so "Mixed".
    plain += gate_sequence[i] == gate;
    offset += gate_sequence[i] == gate + AI_SWITCH_OFFSET;
  }
  if (plain > 0 && offset > 0) return "Switch Point: Mixed";
  if (offset > 0) return "Switch Point: No";
  if (plain > 0) return "Switch Point: Yes";
  return "Gate not referenced";
}

void tile_preview(ui_page* page) {
  const terrain_record* t = editor_state.terrain;
  // The preview is 4 units high, so going down 4.5 leaves a gap of half a unit above it. The
  // sideways half unit is taken back at the end, so that later rows start at the usual margin.
  ui_advance(page, 0.5f, -4.5f);
  glPushMatrix();
  glScalef(4, 4, 4);
  // The slider value is cut to a whole number and kept inside the range of tile indices before it
  // picks a texture.
  const int32_t tile = std::clamp(int32_t(editor_widgets.tile.value), 0, MAX_TILES - 1);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  // GL_REPLACE shows the texture's colours untouched. The mode is put back to GL_MODULATE below,
  // so that later textured drawing is tinted by the current colour again.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBindTexture(GL_TEXTURE_2D, t->tile_textures[tile]);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(0, 1, 0);
  glTexCoord2f(0, 1);
  glVertex3f(0, 0, 0);
  glTexCoord2f(1, 1);
  glVertex3f(1, 0, 0);
  glTexCoord2f(1, 0);
  glVertex3f(1, 1, 0);
  glEnd();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
  ui_advance(page, -0.5f, 0);
}

void hide(std::initializer_list<widget_rect*> rects) {
  for (widget_rect* r : rects) ui_hide_widget(r);
}

void panel(float hx, float hy, float mx, float mz) {
  editor_state_record& e = editor_state;
  editor_panel_record& w = editor_widgets;
  const float h = float(window_size[1]);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Moves the origin to the window's top left corner. The scale then makes the window 64 units
  // high, with y negative going down, whatever its size in pixels.
  glTranslatef(-hx, hy, -1);
  glScalef(2 * hy / 64, 2 * hy / 64, 2 * hy / 64);
  // The last two values turn panel units into window pixels, with y flipped: a window 1024 pixels
  // high has 16 pixels to a unit. The dummy rectangle is then 320 pixels wide and covers the full
  // height.
  ui_page page = {0, 0, h / 64, -h / 64};
  w.dummy.rect = {0, 0, int32_t(20 * h / 64), int32_t(h)};
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, 0.5f);
  glVertex3f(0, 0, 0);
  glVertex3f(0, -64, 0);
  glVertex3f(21, -64, 0);
  glVertex3f(21, 0, 0);
  // This second quad is a narrow strip that fades the panel's right edge from half black to fully
  // clear.
  glVertex3f(21, 0, 0);
  glVertex3f(21, -64, 0);
  glColor4f(0, 0, 0, 0);
  glVertex3f(21.25f, -64, 0);
  glVertex3f(21.25f, 0, 0);
  glEnd();
  glDisable(GL_BLEND);
  ui_advance(&page, 0.5f, 0);
  // Each row first moves down 1.5 units and then draws, so the order of the calls below is the
  // order on the screen.
  auto row = [&](auto draw) {
    ui_advance(&page, 0, -1.5f);
    draw();
  };
  // Tool buttons use their tool number as widget number, so hovered_widget can be compared with i
  // directly.
  for (int32_t i = 0; i < EDITOR_TOOL_COUNT; ++i)
    row([&] { ui_button(&w.tools[i], e.hovered_widget == i || e.tool == i, page, 20, 0); });
  row([&] { ui_choice(&w.submode, e.hovered_widget == PANEL_SUBMODE, page, 20, 0, 0.5f); });
  row([&] { ui_button(&w.save, e.hovered_widget == PANEL_SAVE, page, 20, 0); });
  // The order here must match the panel numbers counted up from PANEL_ZOOM, or hovering over one
  // slider would light another.
  slider_setting* sliders[4] = {&w.zoom, &w.strength, &w.focus, &w.radius};
  for (int32_t k = 0; k < 4; ++k)
    row([&] { ui_slider(sliders[k], e.hovered_widget == PANEL_ZOOM + k, page, 20, 0, 0.5f); });
  char text[160];
  std::snprintf(text, sizeof text, "Actual Radius: %.2f (%.2f)", double(editor_brush_radius()),
                double(editor_brush_inner_radius()));
  text_row(&page, text);
  std::snprintf(text, sizeof text, "Actual Strength: %.3f", double(editor_actual_strength()));
  text_row(&page, text);

  // The widgets that belong to single tools are hidden first, and the switch below then draws
  // those of the current tool. Hiding after the switch would hide the ones just drawn.
  hide({&w.billboard_spacing.rect, &w.billboard_height.rect, &w.new_gradient.rect, &w.copy_gradient.rect,
        &w.segment_type.rect, &w.granularity.rect, &w.set_from_terrain.rect, &w.flatten.rect, &w.set_switch.rect,
        &w.clear_switch.rect, &w.tile.rect, &w.decal_spacing.rect, &w.orientation.rect, &w.hide_different.rect,
        &w.level.rect});
  auto lit = [&](int32_t index) { return e.hovered_widget == index; };
  const bool gradient_ok = e.selected_gradient >= 0 && e.selected_gradient < e.gradients.count;
  switch (e.tool) {
    case TOOL_BILLBOARDS: {
      row([&] { ui_slider(&w.billboard_spacing, lit(PANEL_BILLBOARD_SPACING), page, 20, 0, 0.5f); });
      row([&] { ui_slider(&w.billboard_height, lit(PANEL_BILLBOARD_HEIGHT), page, 20, 0, 0.5f); });
      const char* name = nullptr;
      if (e.selected_billboard >= 0 && e.selected_billboard < billboard_table.count)
        name = texture_name(array_get<billboard>(&billboard_table, e.selected_billboard).texture);
      text_row(&page, name ? name : "[none]");
      break;
    }
    case TOOL_GRADIENT_PLACEMENT:
      row([&] { ui_button(&w.new_gradient, lit(PANEL_NEW_GRADIENT), page, 20, 0); });
      row([&] { ui_button(&w.copy_gradient, lit(PANEL_COPY_GRADIENT), page, 20, 0); });
      if (gradient_ok) {
        const gradient& g = array_get<gradient>(&e.gradients, e.selected_gradient);
        std::snprintf(text, sizeof text, "Length: %.2f", double(distance(g.x0, g.z0, g.x1, g.z1)));
        text_row(&page, text);
      }
      break;
    case TOOL_GRADIENT_EDIT:
      row([&] { ui_choice(&w.segment_type, lit(PANEL_SEGMENT_TYPE), page, 20, 0, 0.5f); });
      row([&] { ui_slider(&w.granularity, lit(PANEL_GRANULARITY), page, 20, 0, 0.5f); });
      // Twice the usual step leaves one empty row between the segment settings and the buttons.
      ui_advance(&page, 0, -3.0f);
      ui_button(&w.set_from_terrain, lit(PANEL_SET_FROM_TERRAIN), page, 20, 0);
      row([&] { ui_button(&w.flatten, lit(PANEL_FLATTEN), page, 20, 0); });
      if (gradient_ok && e.selected_point >= 0) {
        const gradient& g = array_get<gradient>(&e.gradients, e.selected_gradient);
        const int32_t p = e.selected_point;
        if (p < g.types.count) {
          const bool curve = array_get<uint8_t>(&g.types, p) == 1;
          // For a Curve segment the slope is asked for at the selected point itself, for a
          // straight one at the following point.
          std::snprintf(text, sizeof text, "Slope: %.3f", double(gradient_point_slope(&g, curve ? p : p + 1)));
          text_row(&page, text);
        }
        if (p < g.points.count) {
          std::snprintf(text, sizeof text, "Height: %.2f", double(array_get<profile_point>(&g.points, p).height));
          text_row(&page, text);
        }
      }
      break;
    case TOOL_TIMING_GATE:
      text_row(&page, switch_point_text());
      row([&] { ui_button(&w.set_switch, lit(PANEL_SET_SWITCH), page, 20, 0); });
      row([&] { ui_button(&w.clear_switch, lit(PANEL_CLEAR_SWITCH), page, 20, 0); });
      break;
    case TOOL_TILEMAP_EDIT:
      row([&] { ui_slider(&w.tile, lit(PANEL_TILE), page, 20, 0, 0.5f); });
      tile_preview(&page);
      break;
    case TOOL_DECALS:
      row([&] { ui_slider(&w.decal_spacing, lit(PANEL_DECAL_SPACING), page, 20, 0, 0.5f); });
      row([&] { ui_choice(&w.orientation, lit(PANEL_ORIENTATION), page, 20, 0, 0.5f); });
      row([&] { ui_choice(&w.hide_different, lit(PANEL_HIDE_DIFFERENT), page, 20, 0, 0.5f); });
      row([&] { ui_choice(&w.level, lit(PANEL_LEVEL), page, 20, 0, 0.5f); });
      break;
    default: break;
  }
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", double(mx), double(terrain_height_at(e.terrain, mx, mz)),
                double(mz));
  text_row(&page, text);
  // A null status reads as "OK".
  text_row(&page, e.status ? e.status : "OK");
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// The whole screen: ground upkeep at the cursor, the top view, the overlay and the panel.
void draw_view() {
  editor_state_record& e = editor_state;
  terrain_record* t = e.terrain;
  const int32_t W = window_size[0], H = window_size[1];
  float mx = 0, mz = 0;
  if (t && t->heights) {  // the ground blocks are composed first: that may use the viewport and matrices
    editor_screen_to_map(float(mouse_position[0]), float(mouse_position[1]), &mx, &mz);
    t->view_position[0] = mx;
    t->view_position[1] = 0;
    t->view_position[2] = mz;
    t->view_direction[0] = t->view_direction[1] = t->view_direction[2] = 0;
    for (int i = 0; i < 8; ++i) ground_texture_update(t);
  }
  glViewport(0, 0, W, H);
  // Without a usable half extent the view is one unit high to each side of the centre and as wide
  // as the window's shape asks: 1600 by 800 pixels give 2. A height of zero is replaced by 1 to
  // avoid dividing by it.
  const float hx = screen_half_extent[0] > 0 ? screen_half_extent[0] : float(W) / float(H > 0 ? H : 1);
  const float hy = screen_half_extent[1] > 0 ? screen_half_extent[1] : 1.0f;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-hx, hx, -hy, hy, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (shaders_in_use) {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    shader_set_envmat(identity);
  }
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The clear comes before this return, so without a terrain the screen is black and does not keep
  // an old picture.
  if (!t || !t->heights) return;

  glEnable(GL_DEPTH_TEST);
  // The terrain passes the depth test everywhere but still writes its depth, which the statues are
  // tested against later. With the test disabled OpenGL would write no depth at all.
  glDepthFunc(GL_ALWAYS);
  // Tips the map towards the viewer, so that height points out of the screen, +x goes right and +z
  // goes down.
  glRotatef(90, 1, 0, 0);
  glTranslatef(0, -1, 0);
  // At zoom 0 the terrain's side fills the window's height exactly, and each further step doubles
  // the scale. At zoom 3 an eighth of the side fits.
  const float scale = std::exp2(float(editor_widgets.zoom.value)) * 2.0f / t->terrain_size * hy;
  glScalef(scale, scale, scale);
  glTranslatef(-e.view_centre[0], 0, -e.view_centre[1]);

  // The skip value is shared with other users of the terrain drawing, so it is saved here and
  // restored straight after. Only the decal tool draws the ground with the normal setting.
  const int32_t skip = ground_texture_skip;
  if (e.tool != TOOL_DECALS) ground_texture_skip = COARSE_GROUND_ONLY;
  terrain_draw(t);
  ground_texture_skip = skip;
  statues_pass();
  tool_overlay(mx, mz);
  glDisable(GL_DEPTH_TEST);
  panel(hx, hy, mx, mz);
}

}  // namespace

void editor_view_draw() {
  // The push and pop enclose draw_view as a whole because it can return early, and the pop must
  // still run. The attribute stack does not hold matrices, so the projection and modelview stay as
  // draw_view set them.
  glPushAttrib(GL_ALL_ATTRIB_BITS);  // the overlays' colours, blending and tests do not reach the next frame
  glColor4f(1, 1, 1, 1);
  draw_view();
  glPopAttrib();
}
