// The lighting file: defaults, clamped planes, the sun, flares and fog, the end at an unknown keyword; lens
// flare visibility against the frame and their drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "base/array.h"
#include "graphics/texture_upload.h"
#include "scene/scene_services.h"
#include "terrain/lens_flare.h"
#include "terrain/lighting.h"
#include "support/message_watch.h"
#include "terrain_gl_fixture.h"

namespace {

void load_lighting(const std::string& text) {
  std::string path = scratch_folder("lighting") + "/lighting";
  write_bytes(path, text);
  lighting_load(path.c_str());
}

const flare_source& flare(int32_t i) { return array_get<flare_source>(&lens_flare_list, i); }

}  // namespace

TEST(Lighting, MissingFileLeavesTheDefaults) {
  load_lighting("near_plane 1\n");
  lighting_load("/nonexistent/lighting");
  const track_lighting_record& l = track_lighting;
  EXPECT_EQ(l.sun_vector[0], 1.0f);  // as stored: no normalising without a file
  EXPECT_EQ(l.ambient[2], 0.5f);
  EXPECT_EQ(l.global_ambient[1], 0.2f);
  EXPECT_EQ(l.near_plane, 0.25f);
  EXPECT_EQ(l.far_plane, 5000.0f);
  EXPECT_EQ(l.dynamic_lighting, 0);
  EXPECT_EQ(lens_flare_list.count, 0);
  EXPECT_EQ(fog_density, 0.0f);
}

struct plane_case {
  const char* text;
  float near_plane, far_plane;
};

TEST(Lighting, PlanesAreClampedAndTheSunNormalised) {
  const plane_case cases[] = {
      {"near_plane 0\n", 0.0009765625f, 5000.0f},
      {"near_plane 2\n", 0.875f, 5000.0f},
      {"far_plane 0.1\n", 0.25f, 0.25f},
      {"far_plane 3000000\n", 0.25f, 1048576.0f},
      {"  near_plane\t0.5\n\n\nfar_plane 100\n", 0.5f, 100.0f},
      {"near_plane nan\nfar_plane inf\n", 0.25f, 5000.0f},  // not finite: refused, the defaults stay
  };
  for (const plane_case& c : cases) {
    load_lighting(c.text);
    EXPECT_EQ(track_lighting.near_plane, c.near_plane) << c.text;
    EXPECT_EQ(track_lighting.far_plane, c.far_plane) << c.text;
  }
  load_lighting("sun_vector [ 0 2 0 ]\nsun_color [ 1 0.5 0.25 ]\nambient [ 0.1 0.2 ]\n");
  EXPECT_EQ(track_lighting.sun_vector[0], 0.0f);
  EXPECT_EQ(track_lighting.sun_vector[1], 1.0f);
  EXPECT_EQ(track_lighting.sun_colour[2], 0.25f);
  EXPECT_EQ(track_lighting.ambient[1], 0.2f);
  EXPECT_EQ(track_lighting.ambient[2], 0.5f);  // the value that did not read keeps the default
  load_lighting("sun_vector [ 0 0 0 ]\n");
  EXPECT_EQ(track_lighting.sun_vector[1], 0.0f);  // no sun rather than NaN
}

TEST(Lighting, FlaresFogAndDynamicLighting) {
  std::string text;
  for (int i = 0; i < 9; ++i) text += "flare_element [ 0.5 " + std::to_string(i) + " ] [ 1 0.5 0 ] 0.25 nothing.png\n";
  text += "flare_element [ 1 2 ] [ 1 1 1 ] missing-size.png\n";
  text += "flare_point [ 10 20 30 ]\nflare_vector [ 0 1 0 ]\nfog [ 0.5 0.6 0.7 ] 0.002\nfog [ 1 1 1 ]\n";
  text += "dynamic_lighting 1\n";
  load_lighting(text);
  ASSERT_EQ(lens_flare_list.count, 2);
  EXPECT_EQ(flare(0).element_count, 8);  // the ninth and the incomplete element are ignored
  EXPECT_EQ(flare(0).offsets[7][1], 7.0f);
  EXPECT_EQ(flare(0).colours[3][1], 0.5f);
  EXPECT_EQ(flare(0).sizes[0], 0.25f);
  EXPECT_EQ(flare(0).is_direction, 0);
  EXPECT_EQ(flare(0).source[2], 30.0f);
  EXPECT_EQ(flare(1).element_count, 0);  // placed with no elements: draws nothing
  EXPECT_EQ(flare(1).is_direction, 1);
  EXPECT_EQ(fog_colour[1], 0.6f);
  EXPECT_EQ(fog_colour[3], 1.0f);
  EXPECT_EQ(fog_density, 0.002f);
  EXPECT_EQ(track_lighting.dynamic_lighting, 1);
  load_lighting("dynamic_lighting -3\n");
  EXPECT_EQ(track_lighting.dynamic_lighting, 0);
  EXPECT_EQ(fog_density, 0.0f);
  EXPECT_EQ(lens_flare_list.count, 0);
}

TEST(Lighting, AnUnknownKeywordEndsTheFile) {
  message_watch watch;
  load_lighting("near_plane 0.5\nsun_vector [ 0 3 4 ]\n# a comment\nfar_plane 10\n");
  EXPECT_TRUE(watch.saw("Error reading lighting: Unknown identifier '#'"));
  EXPECT_EQ(track_lighting.near_plane, 0.5f);
  EXPECT_EQ(track_lighting.far_plane, 5000.0f);  // never read
  EXPECT_FLOAT_EQ(track_lighting.sun_vector[2], 0.8f);  // the finishing steps still ran
  // A keyword alone on its line keeps the line feed and is unknown.
  message_watch alone;
  load_lighting("sky_env\nnear_plane 0.5\n");
  EXPECT_TRUE(alone.saw("Error reading lighting: Unknown identifier 'sky_env\n'"));
  EXPECT_EQ(track_lighting.near_plane, 0.25f);
}

TEST(Lighting, DepthToDistance) {
  load_lighting("near_plane 0.5\nfar_plane 100\n");
  EXPECT_FLOAT_EQ(depth_to_distance(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(depth_to_distance(1.0f), 1.0f);
  // Depth 0.5 lies at z = 0.5 * 100 / (100 - 99.5 * 0.5) = 0.995...
  float z = 50.0f / (100.0f - 99.5f * 0.5f);
  EXPECT_FLOAT_EQ(depth_to_distance(0.5f), (z - 0.5f) / 99.5f);
}

struct fade_case {
  float p, s, m, fade;
};

TEST(Lighting, FlareEdgeFade) {
  const fade_case cases[] = {
      {0.0f, 1.0f, 0.03125f, 1.0f},  {0.99f, 1.0f, 0.03125f, 0.32f}, {-0.99f, 1.0f, 0.03125f, 0.32f},
      {1.0f, 1.0f, 0.03125f, 0.0f},  {0.95f, 1.0f, 0.03125f, 1.0f},
  };
  for (const fade_case& c : cases) EXPECT_NEAR(lens_flare_edge_fade(c.p, c.s, c.m), c.fade, 1e-4) << c.p;
}

namespace {

class LensFlares : public terrain_gl_test {
 protected:
  const float eye[3] = {0.0f, 0.0f, 0.0f};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  void SetUp() override {
    terrain_gl_test::SetUp();
    lighting_load("/nonexistent/lighting");
    screen_half_extent[0] = 1.0f, screen_half_extent[1] = 0.75f;
    glViewport(0, 0, TERRAIN_GL_WIDTH, TERRAIN_GL_HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.25, 0.25, -0.1875, 0.1875, 0.25, 5000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
  }
  void TearDown() override {
    glDisable(GL_SCISSOR_TEST);
    lighting_load("/nonexistent/lighting");
  }
  // The frame: everything cleared to grey at depth, a bright patch around the centre pixel.
  void frame(uint8_t grey, uint8_t patch, float depth) {
    glClearColor(grey / 255.0f, grey / 255.0f, grey / 255.0f, 1.0f);
    glClearDepth(depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(TERRAIN_GL_WIDTH / 2 - 4, TERRAIN_GL_HEIGHT / 2 - 4, 8, 8);
    glClearColor(patch / 255.0f, patch / 255.0f, patch / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  void add_flare(float x, float y, float z, int32_t direction, texture_id texture) {
    flare_source f = flare_source_empty();
    f.source[0] = x, f.source[1] = y, f.source[2] = z;
    f.is_direction = direction;
    f.element_count = 1;
    f.offsets[0][0] = 0.0f, f.offsets[0][1] = 1.0f;
    f.colours[0][0] = 0.0f, f.colours[0][1] = 1.0f, f.colours[0][2] = 0.0f;
    f.sizes[0] = 0.1f;
    f.textures[0] = texture;
    lens_flare_append(&f);
  }
};

}  // namespace

TEST_F(LensFlares, VisibleOnlyOverABrightUncoveredSource) {
  add_flare(0.0f, 0.0f, -1.0f, 1, 0);      // straight ahead
  add_flare(0.0f, 0.0f, -1000.0f, 0, 0);   // a point 1000 ahead
  add_flare(0.0f, 0.0f, 1.0f, 1, 0);       // behind the camera
  add_flare(5.0f, 0.0f, -1.0f, 1, 0);      // outside the view
  struct frame_case {
    uint8_t grey, patch;
    float depth;
    bool ahead_visible, point_visible;
  };
  const frame_case cases[] = {
      {0, 255, 1.0f, true, true},     // bright and nothing in front
      {0, 223, 1.0f, false, false},   // 223 is not bright enough
      {0, 255, 0.5f, false, false},   // something near covers both
      {0, 255, 0.99955f, false, false},  // something at 500: in front of the point at 1000
      {0, 255, 0.999883f, false, true},  // at 1500: behind the point, too near for a direction (0.4)
  };
  for (const frame_case& c : cases) {
    frame(c.grey, c.patch, c.depth);
    lens_flares_draw(eye, identity);
    EXPECT_EQ(flare(0).visibility > 0.0f, c.ahead_visible) << int(c.patch) << " " << c.depth;
    EXPECT_EQ(flare(1).visibility > 0.0f, c.point_visible) << int(c.patch) << " " << c.depth;
    EXPECT_EQ(flare(2).visibility, 0.0f);
    EXPECT_EQ(flare(3).visibility, 0.0f);
  }
  lens_flare = 0;
  frame(0, 255, 1.0f);
  array_get<flare_source>(&lens_flare_list, 0).visibility = 0.0f;
  lens_flares_draw(eye, identity);
  EXPECT_EQ(flare(0).visibility, 0.0f);  // switched off: nothing is even looked at
  lens_flare = 1;
}

TEST_F(LensFlares, ElementsAreDrawnAdditivelyAroundTheScreenPosition) {
  uint8_t white[6] = {255, 255, 255, 0, 0, 0};  // a 1 x 1 chain and its spare pixel
  texture_id texture = texture_upload_plain(white, 1, 1, 3);
  ASSERT_NE(texture, 0u);
  add_flare(0.0f, 0.0f, -1.0f, 1, texture);
  frame(0, 255, 1.0f);
  lens_flares_draw(eye, identity);
  EXPECT_EQ(flare(0).visibility, 1.0f);
  // The element square spans 0.1 of the half width around the centre: 32 pixels to each side.
  uint8_t inside[3], outside[3];
  glReadPixels(TERRAIN_GL_WIDTH / 2 + 20, TERRAIN_GL_HEIGHT / 2 + 20, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, inside);
  glReadPixels(TERRAIN_GL_WIDTH / 2 + 40, TERRAIN_GL_HEIGHT / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, outside);
  EXPECT_EQ(inside[0], 0);
  EXPECT_EQ(inside[1], 255);
  EXPECT_EQ(inside[2], 0);
  EXPECT_EQ(outside[1], 0);
  glDeleteTextures(1, &texture);
}

TEST(Lighting, ValuesThatAreNotFiniteAreRefused) {
  // Each line's values that are not finite leave what was there; the sun still normalises.
  const struct {
    const char* text;
    float sun_y, ambient_x, fog;
  } cases[] = {
      {"sun_vector [ 0 nan 0 ]\n", 1.0f, 0.5f, 0.0f},  // y keeps its default 1: (0, 1, 0)
      {"sun_vector [ inf 1 0 ]\n", 1.0f / std::sqrt(2.0f), 0.5f, 0.0f},  // x keeps its default 1: (1, 1, 0)
      {"sun_vector [ 0 1 0 ]\nambient [ -inf 0.2 0.2 ]\n", 1.0f, 0.5f, 0.0f},
      {"fog [ 1 1 1 ] nan\n", 1.0f / std::sqrt(3.0f), 0.5f, 0.0f},
      {"fog [ nan 1 1 ] 0.5\n", 1.0f / std::sqrt(3.0f), 0.5f, 0.0f},
      {"fog [ 1 1 1 ] 1e39\n", 1.0f / std::sqrt(3.0f), 0.5f, 0.0f},  // overflows a float
      {"fog [ 1 1 1 ] 0.5\n", 1.0f / std::sqrt(3.0f), 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    load_lighting(c.text);
    EXPECT_FLOAT_EQ(track_lighting.sun_vector[1], c.sun_y) << c.text;
    EXPECT_EQ(track_lighting.ambient[0], c.ambient_x) << c.text;
    EXPECT_EQ(fog_density, c.fog) << c.text;
    for (float v : track_lighting.sun_vector) EXPECT_TRUE(std::isfinite(v)) << c.text;
  }
  load_lighting("flare_element [ nan 0 ] [ 1 1 1 ] 0.5 @flare.png\nflare_element [ 0 0 ] [ 1 1 1 ] inf @flare.png\n"
                "flare_element [ 0 0 ] [ 1 1 1 ] 0.5 @flare.png\nflare_point [ 1 nan 3 ]\n");
  ASSERT_EQ(lens_flare_list.count, 1);
  EXPECT_EQ(flare(0).element_count, 1);  // the two flare elements that are not finite are dropped
  EXPECT_EQ(flare(0).source[0], 1.0f);
  EXPECT_EQ(flare(0).source[1], 0.0f);  // as it was
}
