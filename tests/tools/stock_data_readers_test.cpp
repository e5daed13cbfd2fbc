// Every kind of generated stock file through the game's own readers: pictures, fonts, models, collision shapes,
// and the track "rabbithill" through the whole track loader; and the models and shapes fitted to the stock bike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "autopilot/autopilot_services.h"
#include "base/array.h"
#include "base/stream.h"
#include "bike/stock_bike.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/model_cache.h"
#include "graphics/model_lod.h"
#include "physics/collision_shape.h"
#include "scene/scene_services.h"
#include "stock_fixture.h"
#include "terrain/ground_settings.h"
#include "terrain/lighting.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_height.h"
#include "tools/stockdata/bike_geometry.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/statue_grid.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track_load.h"
#include "track/trackside_cameras.h"

namespace {

using StockPictures = stock_test;
using StockFonts = stock_test;
using StockModels = stock_test;
using StockTrack = stock_test;

TEST_F(StockPictures, EveryPictureReadsWithTheKindItIsUsedAs) {
  // Pictures drawn over other things carry alpha; textures of solid surfaces do not.
  const std::map<std::string, int32_t> depth = {
      {"font.png", 4},     {"numbers.png", 4}, {"tach.png", 4},          {"shifter.png", 4},
      {"pitboard.png", 4}, {"roost.png", 4},   {"trees/pine.png", 4},    {"flaggers/lap-white.png", 4},
      {"title.png", 3},    {"kx450f.png", 3},  {"ground/dirt.png", 3},   {"rabbithill/map.png", 3},
      {"wheels.png", 3},   {"rider_body.png", 3}, {"rabbithill/finishline.png", 4}};
  std::vector<std::string> pngs = generated_files(".png");
  ASSERT_GT(pngs.size(), 100u);
  for (const std::string& name : pngs) {
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0, bpp = 0;
    char* info = nullptr;
    ASSERT_EQ(image_read_png(("@" + name).c_str(), &pixels, &w, &h, &bpp, &info), 1) << name;
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    if (depth.count(name)) {
      EXPECT_EQ(bpp, depth.at(name)) << name;
    }
    if (name == "title.png") {
      EXPECT_EQ(w, 2 * h);  // the loading screen keeps it at 2:1
    }
    std::free(pixels);
    std::free(info);
  }
  // A skin tells the number plates their colours.
  uint8_t* pixels = nullptr;
  int32_t w, h, bpp;
  char* info = nullptr;
  ASSERT_EQ(image_read_png("@yz250f.png", &pixels, &w, &h, &bpp, &info), 1);
  ASSERT_NE(info, nullptr);
  EXPECT_NE(std::strstr(info, "[numberbackground:0.10,0.25,0.80]"), nullptr) << info;
  EXPECT_NE(std::strstr(info, "[numberforeground:1.00,1.00,1.00]"), nullptr) << info;
  std::free(pixels);
  std::free(info);
  // The sky faces, the environment, the start gate picture: PPM, square.
  for (const std::string& name : generated_files(".ppm")) {
    stream* s = file_open(("@" + name).c_str(), "rb");
    ASSERT_NE(s, nullptr) << name;
    ASSERT_EQ(rgb_image_read(s, &pixels, &w, &h), 1) << name;
    file_close(s);
    EXPECT_EQ(w, h) << name;
    std::free(pixels);
  }
}

TEST_F(StockFonts, EveryCharacterHasAGlyphAndTwoPlateDigitsFitAPlate) {
  fonts_load();
  ASSERT_NE(font_main.texture, 0u);
  for (int c = '!'; c <= '~'; ++c) {
    const float* r = font_main.rects[c];
    EXPECT_GT(r[2], r[0]) << char(c);
    EXPECT_FLOAT_EQ(r[3] - r[1], 0.25f) << char(c);  // four rows of equal height
    EXPECT_GT(font_main.advances[c], 0.2f) << char(c);
    EXPECT_LT(font_main.advances[c], 0.75f) << char(c);
  }
  EXPECT_GT(font_main.advances['W'], font_main.advances['i']);
  EXPECT_FLOAT_EQ(font_main.advances[' '], font_main.advances['-']);
  ASSERT_NE(font_numbers.pixels, nullptr);
  ASSERT_NE(font_numbers_condensed.pixels, nullptr);
  for (int c = '0'; c <= '9'; ++c) {
    EXPECT_FLOAT_EQ(font_numbers.rects[c][3] - font_numbers.rects[c][1], 1.0f);
    EXPECT_LT(font_numbers_condensed.advances[c], font_numbers.advances[c]);
  }
  // A plate of 128 x 128: two digits in the normal font and three in the condensed one stay clear of its edges.
  for (const char* number : {"47", "347"}) {
    std::vector<uint8_t> plate(128 * 128 * 4, 0);
    for (size_t i = 3; i < plate.size(); i += 4) plate[i] = 255;
    text_render_pixels(plate.data(), 128, 128, 1, 1, 1, 1, number);
    int left = 128, right = -1, inked = 0;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
        if (plate[(size_t(y) * 128 + size_t(x)) * 4] > 128) {
          left = std::min(left, x);
          right = std::max(right, x);
          ++inked;
        }
    EXPECT_GT(inked, 400) << number;
    EXPECT_GT(left, 0) << number;
    EXPECT_LT(right, 127) << number;
  }
}

// The bind pose of a part (a skinned part keeps it in the second half of its arrays).
const float* bind_positions(const mesh_part* p) { return p->positions + (p->bone_count > 0 ? 3 * p->vertex_count : 0); }
const float* bind_normals(const mesh_part* p) { return p->normals + (p->bone_count > 0 ? 3 * p->vertex_count : 0); }

TEST_F(StockModels, EveryModelIsWellFormedWithReflectivePartsLast) {
  std::vector<std::string> models = generated_files(".qm");
  ASSERT_GT(models.size(), 180u);
  for (const std::string& name : models) {
    model_record* m = model_load(("@" + name).c_str());
    ASSERT_NE(m, nullptr) << name;
    bool reflective_seen = false;
    for (const mesh_part* p = m; p; p = p->next) {
      ASSERT_GT(p->triangle_count, 0) << name;
      if (p->mode == -1) reflective_seen = true;
      EXPECT_FALSE(reflective_seen && p->mode != -1) << name << ": a lit part after a reflective one";
      const float* pos = bind_positions(p);
      const float* nor = bind_normals(p);
      int turned = 0;
      for (int32_t t = 0; t < p->triangle_count; ++t) {
        const int32_t* v = p->triangles + 3 * t;
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(v[k] >= 0 && v[k] < p->vertex_count) << name;
        // Counter-clockwise seen from outside: the face turns the way its normals point.
        const float *a = pos + 3 * v[0], *b = pos + 3 * v[1], *c = pos + 3 * v[2];
        float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        float dot = 0;
        for (int k = 0; k < 3; ++k)
          for (int j = 0; j < 3; ++j) dot += face[j] * nor[3 * v[k] + j];
        if (dot < -1e-6f) ++turned;
      }
      EXPECT_EQ(turned, 0) << name << ": triangles facing against their normals";
    }
  }
}

TEST_F(StockModels, EveryStockBikeFindsItsModelsShapesAndPictures) {
  for (const stock_bike* b = stock_bike_table; b->name; ++b) {
    for (const char* model : {b->frame_model, b->fork_upper_model, b->fork_lower_model, b->swingarm_model,
                              b->front_wheel_model, b->rear_wheel_model, b->head_model, b->rider_body_model,
                              b->rider_body_fp_model, b->side_plates_model, b->front_plate_model, b->rider_plate_model})
      EXPECT_NE(model_load(model), nullptr) << b->name << " " << model;
    for (const char* shape : {b->frame_shape, b->fork_upper_shape, b->fork_lower_shape, b->swingarm_shape,
                              b->front_wheel_shape, b->rear_wheel_shape, b->rider_shape})
      EXPECT_NE(shape_load(shape), nullptr) << b->name << " " << shape;
    for (const char* picture : {b->bike_texture, b->wheels_texture, b->head_texture, b->rider_body_texture}) {
      uint8_t* pixels = nullptr;
      int32_t w, h;
      EXPECT_EQ(rgba_image_load(picture, &pixels, &w, &h), 1) << b->name << " " << picture;
      std::free(pixels);
    }
  }
  // Every shape file reads; the start gate's too.
  for (const std::string& name : generated_files(".shp")) {
    collision_shape* s = shape_load(("@" + name).c_str());
    ASSERT_NE(s, nullptr) << name;
    EXPECT_GT(s->sphere_count, 0) << name;
  }
}

TEST_F(StockModels, WheelsShapesAndBarsFitTheStockBike) {
  const stock_bike& b = stock_bike_table[0];
  // The generator's copy of the geometry is the game's.
  EXPECT_FLOAT_EQ(bike_geometry::front_wheel_radius, b.front_wheel_radius);
  EXPECT_FLOAT_EQ(bike_geometry::rear_tube_radius, b.rear_tube_radius);
  EXPECT_FLOAT_EQ(bike_geometry::rider_pos[1], b.rider_pos[1]);
  EXPECT_FLOAT_EQ(bike_geometry::grip_right[0], b.grip_right[0]);
  for (int i = 0; i < bike_geometry::BONE_COUNT; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(bike_geometry::rest_pose[i][k], b.rest_pose[i][k]);
  // Tyres reach as far from the axle as the wheel the physics rolls.
  struct wheel {
    const char* model;
    const char* shape;
    float radius, tube;
  } wheels[] = {{b.front_wheel_model, b.front_wheel_shape, b.front_wheel_radius, b.front_tube_radius},
                {b.rear_wheel_model, b.rear_wheel_shape, b.rear_wheel_radius, b.rear_tube_radius}};
  for (const wheel& w : wheels) {
    float reach = 0;
    for (const mesh_part* p = model_load(w.model); p; p = p->next)
      for (int32_t v = 0; v < p->vertex_count; ++v)
        reach = std::max(reach, std::hypot(p->positions[3 * v + 1], p->positions[3 * v + 2]));
    EXPECT_NEAR(reach, w.radius + w.tube, 0.01f) << w.model;
    collision_shape* s = shape_load(w.shape);
    ASSERT_NE(s, nullptr);
    for (int32_t i = 0; i < s->sphere_count; ++i) {
      EXPECT_NEAR(std::hypot(s->spheres[i].centre[1], s->spheres[i].centre[2]), w.radius, 1e-4f) << w.shape;
      EXPECT_NEAR(s->spheres[i].radius, w.tube, 1e-4f) << w.shape;
    }
  }
  // The bar ends where the rider's hands go: at the grips, in fork-upper coordinates.
  for (float side : {-1.0f, 1.0f}) {
    const float* grip = side < 0 ? b.grip_left : b.grip_right;
    float nearest = 1e9f;
    for (const mesh_part* p = model_load(b.fork_upper_model); p; p = p->next)
      for (int32_t v = 0; v < p->vertex_count; ++v)
        nearest = std::min(nearest, std::hypot(std::hypot(p->positions[3 * v] - grip[0], p->positions[3 * v + 1] - grip[1]),
                                               p->positions[3 * v + 2] - grip[2]));
    EXPECT_LT(nearest, 0.12f);
  }
}

TEST_F(StockModels, RiderBodyFollowsTheNineBonesOfTheRestPose) {
  // Regions of the rest pose (arms out to the sides, legs straight down) and the bone that alone moves each.
  struct region {
    const char* what;
    int32_t bone;
    float x0, x1, y0, y1;
  } regions[] = {
      {"left hand", 0, -3.0f, -2.45f, -9, 9},      {"right hand", 1, 2.45f, 3.0f, -9, 9},
      {"left upper arm", 2, -1.2f, -0.8f, 0.6f, 9}, {"right upper arm", 3, 0.8f, 1.2f, 0.6f, 9},
      {"left boot", 4, -9, 0, -9, -2.6f},          {"right boot", 5, 0, 9, -9, -2.6f},
      {"left thigh", 6, -9, 0, -2.0f, -1.15f},     {"right thigh", 7, 0, 9, -2.0f, -1.15f},
      {"chest", 8, -0.3f, 0.3f, -0.4f, 0.6f},
  };
  for (const char* name : {"@rider_body.qm", "@rider_body_fp.qm", "@rider_plate.qm"}) {
    model_record* m = model_load(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->bone_count, 9) << name;
  }
  // Every detail level of the body keeps the bones where they are, so a far rider is posed as a near one.
  for (model_record* body = model_load("@rider_body.qm"); body; body = body->next_lod) {
    SCOPED_TRACE("detail level at " + std::to_string(body->lod_distance) + " ft");
    const float* pos = bind_positions(body);
    for (const region& r : regions) {
      int inside = 0, wrong = 0;
      for (int32_t v = 0; v < body->vertex_count; ++v) {
        float x = pos[3 * v], y = pos[3 * v + 1];
        if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1) continue;
        ++inside;
        float on_bone = 0;
        for (int k = 0; k < 4; ++k)
          if (body->bone_indices[4 * v + k] == r.bone) on_bone += body->bone_weights[4 * v + k];
        if (on_bone < 0.99f) ++wrong;
      }
      EXPECT_GT(inside, body->lod_distance > 0 ? 0 : 10) << r.what;
      EXPECT_EQ(wrong, 0) << r.what;
    }
  }
}

TEST_F(StockModels, RiderModelsHaveCoarserLevelsForFarRiders) {
  const stock_bike& b = stock_bike_table[0];
  const float saved_scale = lod_scale, saved_bias = lod_bias;
  lod_scale = 1, lod_bias = 0;
  for (const char* name : {b.frame_model, b.fork_upper_model, b.fork_lower_model, b.swingarm_model,
                           b.front_wheel_model, b.rear_wheel_model, b.rider_body_model, b.head_model}) {
    SCOPED_TRACE(name);
    model_record* model = model_load(name);
    ASSERT_NE(model, nullptr);
    // Each level: further out than the one before, fewer triangles, the same parts with the same materials and
    // bones (the bike's textures and the rider's pose fit every level).
    const float distances[] = {16, 32, 64};
    const mesh_part* previous = model;
    int levels = 0;
    for (const mesh_part* level = model->next_lod; level; level = level->next_lod, ++levels) {
      ASSERT_LT(levels, 3);
      EXPECT_EQ(level->lod_distance, distances[levels]);
      int32_t fewer = 0, more = 0;
      const mesh_part *p = previous, *q = level;
      for (; p && q; p = p->next, q = q->next) {
        EXPECT_EQ(q->mode, p->mode);
        EXPECT_EQ(q->brightness, p->brightness);
        EXPECT_EQ(q->bone_count, p->bone_count);
        fewer += p->triangle_count, more += q->triangle_count;
      }
      EXPECT_TRUE(!p && !q) << "a level with other parts";
      EXPECT_LT(more, fewer);
      previous = level;
    }
    EXPECT_EQ(levels, 3);
    // The level drawn goes by the distance from the camera.
    const float position[3] = {0, 0, 0};
    const float camera_z[] = {10, 20, 40, 500};
    for (int i = 0; i < 4; ++i) {
      scene_camera.position[2] = camera_z[i];
      const mesh_part* expected = model;
      for (int k = 0; k < i; ++k) expected = expected->next_lod;
      EXPECT_EQ(model_detail_level(model, position), expected) << camera_z[i] << " ft away";
    }
    scene_camera.position[2] = 0;
  }
  lod_scale = saved_scale, lod_bias = saved_bias;
}

TEST_F(StockTrack, RabbithillLoadsWholeThroughTheTrackLoader) {
  render_texture = 0;
  message_watch shown;
  current_track_dir = "rabbithill";
  ASSERT_EQ(track_load(), 1);
  for (const std::string& line : shown.lines()) {
    EXPECT_EQ(line.find("arning"), std::string::npos) << line;
    EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    EXPECT_EQ(line.find("Can't"), std::string::npos) << line;
  }
  const terrain_record* t = current_terrain;
  EXPECT_EQ(t->size_exponent, 8);
  EXPECT_EQ(t->grid_side, 513);
  EXPECT_FLOAT_EQ(t->cell_size, 2.0f);
  EXPECT_GT(t->max_height - t->min_height, 40.0f);  // a hill worth the name
  EXPECT_EQ(t->tile_count, 31);
  EXPECT_EQ(t->tile_codes[0], 0);                        // dirt
  EXPECT_EQ(t->tile_codes[1], (1 << 16) | (1 << 8));     // grass
  EXPECT_EQ(t->tile_codes[3 + 5], (0 << 16) | (1 << 8) | 6);  // dirt-grass-0110
  EXPECT_EQ(t->tile_codes[17], (2 << 16) | (0 << 8) | 1);     // hardpack-dirt-0001
  EXPECT_EQ(track_lighting.dynamic_lighting, 1);
  EXPECT_GT(fog_density, 0.0f);
  EXPECT_NE(track_map_texture, 0u);

  // Sixteen start gates side by side on level ground, all facing one way, each with its statue.
  ASSERT_EQ(start_slot_count, 16);
  EXPECT_EQ(first_editable_statue, 16);
  for (int32_t i = 0; i < start_slot_count; ++i) {
    EXPECT_FLOAT_EQ(start_slots[i].heading, start_slots[0].heading);
    EXPECT_NEAR(terrain_height_at(current_terrain, start_slots[i].x, start_slots[i].z),
                terrain_height_at(current_terrain, start_slots[0].x, start_slots[0].z), 0.3f);
    const statue& gate = array_get<statue>(&statue_table, start_slots[i].statue);
    EXPECT_NE(gate.model, nullptr);
    EXPECT_NE(gate.texture, 0u);
    EXPECT_NE(gate.shape, nullptr);
  }
  EXPECT_GT(statue_table.count, 30);
  for (int32_t i = first_editable_statue; i < statue_table.count; ++i) {
    const statue& s = array_get<statue>(&statue_table, i);
    EXPECT_TRUE(s.model && s.texture) << s.model_name;
  }

  // Gates: both lap lists with switch points, and a lap that leads from each gate to the next.
  EXPECT_GT(timing_gate_count, 20);
  EXPECT_GT(first_lap_sections, 0);
  EXPECT_GT(normal_lap_sections, 1);
  EXPECT_LT(normal_lap_sections, normal_lap_steps);  // some gates are timed only
  EXPECT_EQ(gate_sequence_gate(first_lap_steps - 1), 0);  // the first lap ends at the finish line
  for (int32_t s = first_lap_steps; s < first_lap_steps + normal_lap_steps; ++s) {
    const timing_gate& g = timing_gate_table[gate_sequence_gate(s)];
    const timing_gate& next = timing_gate_table[gate_sequence_gate(s + 1)];
    float dx = next.position[0] - g.position[0], dz = next.position[2] - g.position[2];
    float d = std::hypot(dx, dz);
    EXPECT_GT(d, 60.0f);
    EXPECT_LT(d, 200.0f);
    EXPECT_GT((dx * g.direction[0] + dz * g.direction[2]) / d, 0.5f) << "gate " << gate_sequence_gate(s);
    EXPECT_NEAR(g.position[1], terrain_height_at(current_terrain, g.position[0], g.position[2]), 0.5f);
  }

  // Trees and the marshals, the two standing flaggers, the cameras.
  EXPECT_GT(billboard_table.count - first_editable_billboard, 100);
  EXPECT_GE(flagger_table.count, 4);
  EXPECT_GE(start_flagger.billboard, 0);
  EXPECT_GE(finish_flagger.billboard, 0);
  for (texture_id id : start_flagger.textures) EXPECT_NE(id, 0u);
  for (texture_id id : finish_flagger.textures) EXPECT_NE(id, 0u);
  EXPECT_GT(trackside_camera_list.count, 5);
  EXPECT_GE(trackside_camera_of_gate[0], 0);

  track_unload();
  array_free(&trackside_camera_list);
  current_track_dir = nullptr;
  render_texture = 2;
}

}  // namespace
