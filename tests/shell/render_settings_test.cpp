// The render values derived from the settings, and the Compatibility defaults of a run without "@config".
#include <gtest/gtest.h>

#include "graphics/model_lod.h"
#include "graphics/texture_cache.h"
#include "shell/render_settings.h"
#include "shell/settings.h"
#include "settings_snapshot.h"
#include "terrain/ground_settings.h"

namespace {

// All five scales fit (2 - detail / 50) cubed: detail 20 gives 1.6 cubed, about 4.096, and 100
// gives 0. The bias is 50 at both 0 and 10, 25 at 20, and 0 from 50 up.
TEST(RenderSettings, ModelDetailGivesTheDistanceScaleAndBias) {
  struct detail_case {
    double detail;
    float scale, bias;
  };
  const detail_case cases[] = {{0, 8, 50}, {100, 0, 0}, {50, 1, 0}, {10, 1.8f * 1.8f * 1.8f, 50}, {20, 1.6f * 1.6f * 1.6f, 25}};
  double kept = model_detail_setting.value;
  for (const detail_case& c : cases) {
    model_detail_setting.value = c.detail;
    render_settings_derive();
    EXPECT_NEAR(lod_scale, c.scale, 1e-4) << c.detail;
    EXPECT_NEAR(lod_bias, c.bias, 1e-4) << c.detail;
  }
  // Putting the slider back is not enough: lod_scale and lod_bias still hold the last case, detail
  // 20, until they are derived again.
  model_detail_setting.value = kept;
  render_settings_derive();
}

TEST(RenderSettings, WithoutAConfigurationTheCompatibilityPresetHolds) {
  // Must come before the presets, since its constructor copies the records as they stand and its
  // destructor writes them back.
  settings_snapshot kept;
  settings_startup_presets();
  render_settings_derive();
  EXPECT_EQ(render_texture, 0);      // "Software"
  EXPECT_EQ(ground_texture_dim, 1);  // 64x64
  EXPECT_EQ(ground_texture_skip, 1);
  EXPECT_EQ(texture_reduction, 1);
  EXPECT_EQ(texture_compress, 0);
  EXPECT_FLOAT_EQ(ground_detail_tolerance, 0.125f / 70);
  EXPECT_DOUBLE_EQ(roost_density_setting.value, 1000);
  EXPECT_DOUBLE_EQ(restricted_lock_setting.value, 5);  // the stability preset of 100
}

}  // namespace
