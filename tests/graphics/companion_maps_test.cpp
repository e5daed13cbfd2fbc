// Companion maps: which names are tried, in which order, and that nothing is looked up without the programs.
#include <string>

#include "gl_fixture.h"
#include "graphics/companion_maps.h"
#include "graphics/model_fixture.h"
#include "graphics/shader_programs.h"

namespace {

// The length is passed explicitly, so the string holds exactly the three bytes of the single pixel
// after the header.
const std::string tiny_ppm = std::string("P6\n1 1\n255\n") + std::string("\x80\x80\xff", 3);

class CompanionMapsTest : public ModelFilesTest {
 protected:
  static void SetUpTestSuite() { gl_test_window_open(); }
  static void TearDownTestSuite() { gl_test_window_close(); }
  void SetUp() override {
    ModelFilesTest::SetUp();
    ASSERT_NE(gl_test_window(), nullptr);
  }
  void TearDown() override {
    // The switch is global, so it is cleared here even when a failed ASSERT ends the test with
    // programs turned on.
    shaders_in_use = 0;
    ModelFilesTest::TearDown();
  }
};

TEST_F(CompanionMapsTest, TheFirstNameWinsThenTheFallbackAndNoneWithoutPrograms) {
  put("skins/red_norm.ppm", tiny_ppm);
  put("bikes/frame_norm.ppm", tiny_ppm);
  put("bikes/frame_spec.ppm", tiny_ppm);
  const int32_t textures_before = texture_cache.count;
  shaders_in_use = 0;
  EXPECT_EQ(normal_map_load("@skins/red.png", "@bikes/frame.png"), 0u);
  EXPECT_EQ(specular_map_load("@skins/red.png", "@bikes/frame.png"), 0u);
  EXPECT_EQ(texture_cache.count, textures_before);  // nothing was even tried

  shaders_in_use = 1;
  // Both loaders have the same signature, so a function pointer in each row lets one loop check
  // them.
  struct {
    texture_id (*load)(const char*, const char*);
    const char* first;
    const char* fallback;
    const char* expected;  // null: no map
  } cases[] = {
      {normal_map_load, "@skins/red.png", "@bikes/frame.png", "@skins/red_norm.ppm"},
      {normal_map_load, "@skins/blue.png", "@bikes/frame.png", "@bikes/frame_norm.ppm"},
      {normal_map_load, "@skins/nodot", "@bikes/frame.qm", "@bikes/frame_norm.ppm"},
      {normal_map_load, nullptr, "@bikes/none.png", nullptr},
      {specular_map_load, "@skins/red.png", "@bikes/frame.png", "@bikes/frame_spec.ppm"},
      {specular_map_load, "@skins/red.png", nullptr, nullptr},
  };
  // The red skin has its own normal map and wins over the frame's; the blue one has none and falls
  // back to the frame. For the specular map the red skin has no file, so a null fallback leaves
  // nothing. The requested names end in ".png" or ".qm" while the maps found are ".ppm", so the
  // extension need not match.
  for (const auto& c : cases) {
    texture_id id = c.load(c.first, c.fallback);
    if (c.expected) {
      ASSERT_NE(id, 0u) << c.expected;
      EXPECT_STREQ(texture_name(id), c.expected);
    } else {
      EXPECT_EQ(id, 0u);
    }
  }
}

}  // namespace
