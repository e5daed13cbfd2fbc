// Terrain benchmarks: height queries beside plain bilinear lookup, the error pass beside a min/max quadtree, one
// ground block on the CPU and on the GPU, and a 1280x720 terrain frame beside drawing the whole grid.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/array.h"
#include "base/cpu_mmx.h"
#include "graphics/gl_ext.h"
#include "graphics/gl_probe.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"
#include "platform/quav_gl_window.h"
#include "shell/shell_services.h"
#include "terrain/decals.h"
#include "terrain/ground_raster.h"
#include "terrain/ground_settings.h"
#include "terrain/ground_synth.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_height.h"
#include "terrain/terrain_lod.h"

namespace {

// Times terrain operations, several of them beside a simpler counterpart, on one shared terrain
// and one shared GL window, both made on first use. A benchmark calls ready first, which makes the
// window and its GL context, and only then terrain, since generating the terrain creates GL
// objects. Setup stays outside the timed loops, and the benchmarks that draw or upload end each
// iteration with glFinish, so that queued GL work is counted. The terrain record keeps its state
// between benchmarks, so one that changes a setting for its own run has to put it back.
constexpr int FRAME_WIDTH = 1280, FRAME_HEIGHT = 720;

// Tries to make the window once and remembers the outcome: after a failure w stays null, and later
// calls return null without trying again.
quav_window* window() {
  static quav_window* w = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    w = quav_gl_window_create("Tarvex terrain benchmark", FRAME_WIDTH, FRAME_HEIGHT, 24, 0, 24, 0, 0);
    if (w && quav_frame_begin(w)) {
      gl_probe();
      frame_width = FRAME_WIDTH, frame_height = FRAME_HEIGHT;
    } else {
      w = nullptr;
    }
  }
  return w;
}

// Builds an RGBA picture of one opaque colour with its mip levels packed one after the other,
// halving the side down to 1 x 1, and then one more pixel. A side of 64 gives 4096 + 1024 + 256 +
// 64 + 16 + 4 + 1 = 5461 pixels, 5462 with the last. The side must be at least 1, or the loop
// would not end.
std::vector<uint8_t> solid_chain(int side, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> chain;
  for (int s = side;; s /= 2) {
    for (int i = 0; i < s * s; ++i) chain.insert(chain.end(), {r, g, b, 255});
    if (s == 1) break;
  }
  chain.insert(chain.end(), {r, g, b, 255});
  return chain;
}

// The data folder: ZV_HOME, else the build's stock data.
std::string data_folder() {
  const char* home = std::getenv("ZV_HOME");
  // An empty ZV_HOME counts as unset. The choice is written back to the environment, so that code
  // reading the variable later finds the same folder.
  std::string folder = home && home[0] ? home : std::string(TARVEX_BINARY_DIR) + "/data";
  setenv("ZV_HOME", folder.c_str(), 1);
  return folder;
}

// The stock track "rabbithill" from the data folder; only when it does not load (said on standard error and in
// every label) rolling hills of the same size built here.
struct bench_terrain {
  terrain_record* t = &terrain_instance;
  const char* label = "generated hills (size exponent 9): rabbithill did not load";
  // Pixels of the two generated tiles. The record's tile_pixels point into these vectors, so they
  // must not be resized or destroyed while the record is in use.
  std::vector<uint8_t> tiles[2];
  bench_terrain() {
    cpu_mmx = 1;
    std::string folder = data_folder();
    if (terrain_load(t, "@rabbithill", GROUND_PATH_FBO)) {
      label = "rabbithill";
      return;
    }
    std::fprintf(stderr, "rabbithill did not load from %s: measuring generated hills instead\n", folder.c_str());
    terrain_reset(t);
    int n = 9;
    // With n = 9, side is 512 tiles and w is 1025 grid points: two cells per tile along each axis,
    // plus the closing row and column.
    int64_t side = int64_t(1) << n, w = 2 * side + 1;
    t->size_exponent = n, t->lod_level = n, t->grid_side = int32_t(w);
    t->cell_size = 1.0f, t->tile_size = 2.0f, t->terrain_size = float(w - 1);
    t->detail_tolerance = ground_detail_tolerance;
    t->modification_counter = 1;
    t->heights = static_cast<float*>(std::malloc(size_t(w * w) * sizeof(float)));
    t->shading = static_cast<uint8_t*>(std::malloc(size_t(w * w) * 3));
    t->shadows = static_cast<uint8_t*>(std::calloc(size_t(w * w), 1));
    t->tile_map = static_cast<uint8_t*>(std::malloc(size_t(side * side)));
    int64_t nodes = terrain_node_count(n);
    // One bit per node, rounded up to whole bytes and zeroed.
    t->detail_bits = static_cast<uint8_t*>(std::calloc(size_t(nodes + 7) / 8, 1));
    t->current_node_errors = static_cast<float*>(std::malloc(size_t(nodes) * sizeof(float)));
    t->next_node_errors = static_cast<float*>(std::malloc(size_t(nodes) * sizeof(float)));
    t->min_height = 1e30f, t->max_height = -1e30f;
    for (int64_t z = 0; z < w; ++z)
      for (int64_t x = 0; x < w; ++x) {
        float h = 12.0f * std::sin(float(x) * 0.013f) * std::cos(float(z) * 0.011f) + 3.0f * std::sin(float(x + z) * 0.07f);
        t->heights[z * w + x] = h;
        if (h < t->min_height) t->min_height = h;
        if (h > t->max_height) t->max_height = h;
        std::memset(t->shading + 3 * (z * w + x), int(110 + 20 * std::sin(float(x) * 0.02f)), 3);
      }
    // Lays the two tiles out as a checkerboard of patches 5 tiles wide and 7 deep. Column 5 of row
    // 0 gives 1 + 0, so tile 1; column 5 of row 7 gives 1 + 1, whose low bit is 0, so tile 0.
    for (int64_t i = 0; i < side * side; ++i) t->tile_map[i] = uint8_t((i % side / 5 + i / side / 7) & 1);
    terrain_lod_update(t, INT_MAX);
    t->ground_path = GROUND_PATH_FBO;
    GLuint fb = 0;
    qglGenFramebuffersEXT(1, &fb);
    t->framebuffer = fb;
    t->block_size = 128;
    tiles[0] = solid_chain(64, 170, 120, 70), tiles[1] = solid_chain(64, 70, 160, 60);
    for (int i = 0; i < 2; ++i) {
      t->tile_pixels[i] = tiles[i].data();
      t->tile_pixel_width[i] = t->tile_pixel_height[i] = 64;
      t->tile_textures[i] = texture_upload_plain(tiles[i].data(), 64, 64, 4);
    }
    t->tile_count = 2;
    ground_low_detail_create(t);
    ground_placeholders_create(t);
  }
};

bench_terrain& terrain() {
  static bench_terrain* b = new bench_terrain();  // lives for the run
  return *b;
}

// On false the benchmark is already marked as skipped, and the caller must return before it calls
// terrain or GL.
bool ready(benchmark::State& state) {
  if (window()) return true;
  state.SkipWithError("no display for a GL window");
  return false;
}

// Heights: ours beside a plain bilinear lookup of the same grid.
void BM_terrain_height_at(benchmark::State& state) {
  if (!ready(state)) return;
  terrain_record* t = terrain().t;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> d(0.0f, t->terrain_size);
  // These are 2048 pairs of x and z. BM_bilinear_lookup draws from the same seed and range, so
  // both measure the same points.
  std::vector<float> points(4096);
  for (float& p : points) p = d(rng);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(terrain_height_at(t, points[i], points[i + 1]));
    // Steps to the next pair and wraps: from 4094, 4096 & 4095 gives 0, so i stays even and i + 1
    // stays inside the array.
    i = (i + 2) & 4095;
  }
  state.SetLabel(terrain().label);
}
BENCHMARK(BM_terrain_height_at);

void BM_bilinear_lookup(benchmark::State& state) {
  if (!ready(state)) return;
  terrain_record* t = terrain().t;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> d(0.0f, t->terrain_size);
  std::vector<float> points(4096);
  for (float& p : points) p = d(rng);
  size_t i = 0;
  int64_t w = t->grid_side;
  for (auto _ : state) {
    float fx = points[i] / t->cell_size, fz = points[i + 1] / t->cell_size;
    int64_t x = int64_t(fx), z = int64_t(fz);
    // Keeps the cell's far corners on the grid. With w = 1025, a point on the edge at fx = 1024
    // would read column 1025; clamped, x is 1023 and u is 1, which still yields the height of the
    // last column.
    x = x > w - 2 ? w - 2 : x, z = z > w - 2 ? w - 2 : z;
    float u = fx - float(x), v = fz - float(z);
    const float* h = t->heights + z * w + x;
    // Starts at the near corner and adds the slope along x, the slope along z and the twist of the
    // cell. At u = v = 1 all but h[w + 1] cancels out, so the four corners are met exactly.
    benchmark::DoNotOptimize(h[0] + u * (h[1] - h[0]) + v * (h[w] - h[0]) + u * v * (h[w + 1] - h[w] - h[1] + h[0]));
    i = (i + 2) & 4095;
  }
}
BENCHMARK(BM_bilinear_lookup);

// The whole error pass beside a bottom-up min/max quadtree over the same grid.
void BM_lod_full_pass(benchmark::State& state) {
  if (!ready(state)) return;
  terrain_record* t = terrain().t;
  for (auto _ : state) {
    // Moves the counter on before each pass, so that no pass sees the same modification count as
    // the one before it.
    ++t->modification_counter;
    benchmark::DoNotOptimize(terrain_lod_update(t, INT_MAX));
  }
  state.SetLabel(terrain().label);
}
BENCHMARK(BM_lod_full_pass)->Unit(benchmark::kMillisecond);

// Fills the finest level from the heights and then merges upwards, using the terrain's own node
// numbering for both arrays. The arrays are allocated once and overwritten in each iteration, so
// allocation is not timed.
void BM_minmax_quadtree(benchmark::State& state) {
  if (!ready(state)) return;
  terrain_record* t = terrain().t;
  int32_t n = t->size_exponent;
  std::vector<float> low(size_t(terrain_node_count(n))), high(low.size());
  int64_t w = t->grid_side;
  for (auto _ : state) {
    // Each finest node covers 3 x 3 grid points and shares its border points with its neighbours.
    // For n = 9 the last node, 511, covers points 1022 to 1024, the end of the grid.
    for (int64_t k = 0; k < (int64_t(1) << n); ++k)
      for (int64_t j = 0; j < (int64_t(1) << n); ++j) {
        float lo = 1e30f, hi = -1e30f;
        for (int64_t z = 2 * k; z <= 2 * k + 2; ++z)
          for (int64_t x = 2 * j; x <= 2 * j + 2; ++x) {
            float h = t->heights[z * w + x];
            lo = h < lo ? h : lo, hi = h > hi ? h : hi;
          }
        int64_t i = terrain_node_index(n, j, k);
        low[i] = lo, high[i] = hi;
      }
    // Runs from fine to coarse because each node is made from its four children one level down,
    // which must be complete by then.
    for (int32_t level = n - 1; level >= 0; --level)
      for (int64_t k = 0; k < (int64_t(1) << level); ++k)
        for (int64_t j = 0; j < (int64_t(1) << level); ++j) {
          float lo = 1e30f, hi = -1e30f;
          for (int c = 0; c < 4; ++c) {
            // Bit 0 of c picks the child along x and bit 1 the child along z: for j = 1, k = 2, c
            // = 3 gives child (3, 5).
            int64_t i = terrain_node_index(level + 1, 2 * j + (c & 1), 2 * k + (c >> 1));
            lo = low[i] < lo ? low[i] : lo, hi = high[i] > hi ? high[i] : hi;
          }
          low[terrain_node_index(level, j, k)] = lo, high[terrain_node_index(level, j, k)] = hi;
        }
    benchmark::DoNotOptimize(low.data());
  }
}
BENCHMARK(BM_minmax_quadtree)->Unit(benchmark::kMillisecond);

// The CPU path's pictures of a track loaded for the GPU: every tile's and decal's picture from the image cache,
// by the names its textures were loaded under. undo puts the record back as it was.
struct cpu_pictures {
  terrain_record* t;
  // Fills in only the pictures that are absent, so generated tiles keep the pointers they already
  // have. A tile whose texture has no name is left without a picture, which the caller has to
  // check for.
  explicit cpu_pictures(terrain_record* r) : t(r) {
    for (int32_t i = 0; i < t->tile_count; ++i)
      if (!t->tile_pixels[i] && t->tile_textures[i])
        if (const char* name = texture_name(t->tile_textures[i]))
          image_load(name, &t->tile_pixels[i], &t->tile_pixel_width[i], &t->tile_pixel_height[i]);
    for (int32_t i = 0; t->decals.data && i < t->decals.count; ++i) {
      decal& d = array_get<decal>(&t->decals, i);
      if (!d.pixels && d.name) image_load(d.name, &d.pixels, &d.pixel_width, &d.pixel_height);
    }
  }
  // Clears the pointers without freeing the pixels. The benchmark function may be run several
  // times, each run filling and clearing them again; the generated hills are left alone because
  // their pointers could not be fetched again by name.
  ~cpu_pictures() {
    if (std::strcmp(terrain().label, "rabbithill") != 0) return;  // the generated hills keep their own pictures
    for (int32_t i = 0; i < t->tile_count; ++i) t->tile_pixels[i] = nullptr;
    for (int32_t i = 0; t->decals.data && i < t->decals.count; ++i) array_get<decal>(&t->decals, i).pixels = nullptr;
  }
};

// One fine ground block (64 x 64 tile cells on 128 x 128 texels), composed on the CPU and uploaded, and drawn
// by the GPU into a framebuffer object.
void BM_ground_block_cpu(benchmark::State& state) {
  if (!ready(state)) return;
  terrain_record* t = terrain().t;
  // Saved so that it can be restored after the loop: BM_ground_block_gpu skips itself unless the
  // record is on the framebuffer path. The early return below comes before the change, so it has
  // nothing to restore.
  int32_t path = t->ground_path;
  cpu_pictures pictures(t);
  if (!t->tile_pixels[0]) {
    state.SkipWithError("no CPU picture of the first tile");
    return;
  }
  t->ground_path = GROUND_PATH_CPU;
  texture_id block = checker_texture(t, 16, 0);
  for (auto _ : state) {
    ground_render_block_cpu(t, block, 64, 64, 64);
    glFinish();
  }
  t->ground_path = path;
  glDeleteTextures(1, &block);
  state.SetLabel(terrain().label);
}
BENCHMARK(BM_ground_block_cpu)->Unit(benchmark::kMicrosecond);

void BM_ground_block_gpu(benchmark::State& state) {
  if (!ready(state)) return;
  terrain_record* t = terrain().t;
  if (t->ground_path != GROUND_PATH_FBO) {
    state.SkipWithError("no framebuffer objects");
    return;
  }
  // One texture is made before the loop and drawn over in each iteration, so its creation is not
  // timed.
  texture_id block = checker_texture(t, 16, 0);
  for (auto _ : state) {
    ground_draw_block(t, block, 0, 0, 64, 64, 64);
    glFinish();
  }
  glDeleteTextures(1, &block);
  state.SetLabel(terrain().label);
}
BENCHMARK(BM_ground_block_gpu)->Unit(benchmark::kMicrosecond);

// Places the eye at 30% and 35% of the terrain's extent, 6 units above the ground there, and loads
// the viewport and both matrices. eye and dir are outputs, so the caller need not fill them.
void frame_camera(const terrain_record* t, float eye[3], float dir[3]) {
  float s = t->terrain_size;
  eye[0] = s * 0.3f, eye[2] = s * 0.35f;
  eye[1] = terrain_height_at(t, eye[0], eye[2]) + 6.0f;
  dir[0] = 0.8f, dir[1] = -0.15f, dir[2] = 0.58f;
  float m[16] = {0.58f, 0, -0.8f, 0, 0, 1, 0, 0, 0.8f, 0, 0.58f, 0, 0, 0, 0, 1};  // turned to face dir
  glViewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The half height equals the near distance, so the vertical field of view is 90 degrees; the
  // width is scaled by 16/9 to match the 1280x720 frame.
  glFrustum(-0.25 * 16 / 9, 0.25 * 16 / 9, -0.25, 0.25, 0.25, 5000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
  glRotatef(-8.6f, 1.0f, 0.0f, 0.0f);
  glTranslatef(-eye[0], -eye[1], -eye[2]);
}

// A whole terrain frame at 1280x720: ground upkeep, ground texture update and the level-of-detail drawing.
void BM_terrain_frame(benchmark::State& state) {
  if (!ready(state)) return;
  terrain_record* t = terrain().t;
  float eye[3], dir[3];
  frame_camera(t, eye, dir);
  // Given to the record before the warm-up updates below, so that they already work for the view
  // that is timed.
  std::memcpy(t->view_position, eye, sizeof eye);
  std::memcpy(t->view_direction, dir, sizeof dir);
  for (int i = 0; i < 200; ++i) ground_texture_update(t);  // every slot drawn before timing
  for (auto _ : state) {
    terrain_upkeep(t);
    ground_texture_update(t);
    // Set again after the ground texture update, so that terrain_draw starts from this viewport
    // and these matrices whatever the update left in the GL state.
    frame_camera(t, eye, dir);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    terrain_draw(t);
    glFinish();
  }
  state.counters["fan_vertices"] = t->fan_vertices_drawn;
  state.SetLabel(terrain().label);
}
BENCHMARK(BM_terrain_frame)->Unit(benchmark::kMillisecond);

// The peer: every grid triangle in one indexed draw with one texture.
void BM_whole_grid_frame(benchmark::State& state) {
  if (!ready(state)) return;
  terrain_record* t = terrain().t;
  int64_t w = t->grid_side;
  std::vector<float> positions(size_t(w * w) * 3);
  // Indices are 32 bits wide because a grid of 1025 x 1025 has 1050625 points, far beyond 16 bits.
  std::vector<uint32_t> indices;
  for (int64_t z = 0; z < w; ++z)
    for (int64_t x = 0; x < w; ++x) {
      float* p = &positions[size_t(z * w + x) * 3];
      p[0] = float(x) * t->cell_size, p[1] = t->heights[z * w + x], p[2] = float(z) * t->cell_size;
    }
  for (int64_t z = 0; z + 1 < w; ++z)
    for (int64_t x = 0; x + 1 < w; ++x) {
      // Splits the cell into two triangles along the diagonal from a to d. With w = 1025 the first
      // cell has a = 0, b = 1, c = 1025, d = 1026 and gives 0, 1, 1026 and 0, 1026, 1025.
      uint32_t a = uint32_t(z * w + x), b = a + 1, c = a + uint32_t(w), d = c + 1;
      indices.insert(indices.end(), {a, b, d, a, d, c});
    }
  float eye[3], dir[3];
  glEnableClientState(GL_VERTEX_ARRAY);
  // GL keeps only the address and reads the vertices at each draw, so positions must stay
  // unchanged in size until the loop is over.
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, t->fine_colour[0]);
  for (auto _ : state) {
    frame_camera(t, eye, dir);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    glFinish();
  }
  // Undoes the state set before the loop, since other benchmarks share this GL context and
  // positions is about to be freed.
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}
BENCHMARK(BM_whole_grid_frame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
