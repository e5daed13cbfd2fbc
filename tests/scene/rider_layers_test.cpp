// The riders' array texture: each picture's layer holds that picture's own level of the layer size and the levels
// below it, and a number plate drawn anew for another number under a texture name that came back gets a layer of
// its own rather than the old plate's.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "bike/bike_record.h"
#include "graphics/gl_probe.h"
#include "graphics/shader_programs.h"
#include "scene/rider_layers.h"
#include "scene_fixture.h"

namespace {

class RiderLayers : public scene_test {
 protected:
  int32_t saved_shaders = shaders_in_use;
  void SetUp() override {
    scene_test::SetUp();
    scene_fonts_load();
    if (!shader_far_layers_available())
      shaders_in_use = gl_caps.has_fragment_shader && gl_caps.has_vertex_shader && shaders_init();
    rider_layers_forget();
  }
  void TearDown() override {
    rider_layers_forget();
    shaders_in_use = saved_shaders;
    scene_test::TearDown();
  }
  // Texels of the array's layer at a level, and of the picture at its level of the same size.
  static std::vector<uint8_t> layer_texels(int32_t layer, int32_t level) {
    const int32_t side = RIDER_LAYER_SIDE >> level;
    GLint layers = 0;
    glBindTexture(GL_TEXTURE_2D_ARRAY, rider_layers_texture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, level, GL_TEXTURE_DEPTH, &layers);
    std::vector<uint8_t> all(size_t(side) * size_t(side) * 4 * size_t(layers));
    glGetTexImage(GL_TEXTURE_2D_ARRAY, level, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    const size_t size = size_t(side) * size_t(side) * 4;
    return std::vector<uint8_t>(all.begin() + std::ptrdiff_t(size * size_t(layer)),
                                all.begin() + std::ptrdiff_t(size * size_t(layer + 1)));
  }
  static std::vector<uint8_t> picture_texels(uint32_t texture, int32_t side) {
    glBindTexture(GL_TEXTURE_2D, texture);
    for (int32_t level = 0; level < 16; ++level) {
      GLint w = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
      if (w != side) continue;
      std::vector<uint8_t> texels(size_t(side) * size_t(side) * 4);
      glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      return texels;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return {};
  }
  static void expect_layer_holds(const bike_record* b, uint32_t texture, const char* what) {
    const int32_t layer = rider_layer_of(b, texture, nullptr);
    ASSERT_GE(layer, 0) << what;
    for (int32_t level : {0, 2, 7})
      EXPECT_EQ(layer_texels(layer, level), picture_texels(texture, RIDER_LAYER_SIDE >> level))
          << what << " level " << level;
  }
};

TEST_F(RiderLayers, EachPictureIsItsOwnLayer) {
  ASSERT_EQ(shaders_in_use, 1);
  scene_bike_ptr a = scene_make_bike(0, "7"), b = scene_make_bike(1, "12");
  ASSERT_TRUE(a && b);
  bike_record* bikes[2] = {a.get(), b.get()};
  rider_layers_prepare(bikes, 2);
  ASSERT_NE(rider_layers_texture(), 0u);
  for (const bike_record* r : {a.get(), b.get()}) {
    expect_layer_holds(r, r->skin_texture, "bike");
    expect_layer_holds(r, r->gear_texture, "clothes");
    expect_layer_holds(r, r->helmet_texture, "helmet");
    expect_layer_holds(r, r->plate_texture, "plate");
  }
  bool alpha = false;
  rider_layer_of(a.get(), a->plate_texture, &alpha);
  EXPECT_TRUE(alpha) << "the plate's frame is see-through";
  EXPECT_NE(rider_layer_of(a.get(), a->plate_texture, nullptr), rider_layer_of(b.get(), b->plate_texture, nullptr));
  // The wheels' tread repeats round the tyre: a clamped layer cannot show it.
  EXPECT_EQ(rider_layer_of(a.get(), a->wheels_texture, nullptr), -1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RiderLayers, APlateDrawnAnewForAnotherNumberGetsItsOwnLayer) {
  scene_bike_ptr a = scene_make_bike(0, "7"), b = scene_make_bike(1, "12");
  ASSERT_TRUE(a && b);
  bike_record* bikes[2] = {a.get(), b.get()};
  rider_layers_prepare(bikes, 2);
  const int32_t old_layer = rider_layer_of(b.get(), b->plate_texture, nullptr);
  ASSERT_GE(old_layer, 0);
  // A new rider whose plate came under the freed plate's texture name (drivers may hand a freed name out again):
  // b's name now shows 99, as the other bike's plate does.
  scene_bike_ptr other = scene_make_bike(2, "99");
  ASSERT_TRUE(other);
  glBindTexture(GL_TEXTURE_2D, b->plate_texture);
  for (int32_t level = 0, side = PLATE_TEXTURE_SIDE; side >= 1; ++level, side /= 2) {
    std::vector<uint8_t> texels = picture_texels(other->plate_texture, side);
    glBindTexture(GL_TEXTURE_2D, b->plate_texture);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  std::snprintf(b->number, sizeof b->number, "99");
  rider_layers_prepare(bikes, 2);
  EXPECT_NE(rider_layer_of(b.get(), b->plate_texture, nullptr), old_layer);
  expect_layer_holds(b.get(), b->plate_texture, "new plate");
  expect_layer_holds(a.get(), a->plate_texture, "kept plate");
}

}  // namespace
