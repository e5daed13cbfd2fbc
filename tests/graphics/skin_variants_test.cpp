// Skin variants: the variant name rule and the models a skin loads.
#include <cstdlib>
#include <string>

#include "graphics/skin_variants.h"
#include "graphics/model_fixture.h"

namespace {

TEST(SkinVariantName, TakesTheWordBetweenTheFirstTwoDashesOfTheSkinFileName) {
  struct {
    const char* model;
    const char* skin;
    const char* expected;  // null: no variant
  } cases[] = {
      {"@bikes/yz/frame.qm", "@bikes/yz/skin-red-2.png", "@bikes/yz/frame-red.qm"},
      {"@bikes/yz/frame.qm", "skin-blue-x-y.png", "@bikes/yz/frame-blue.qm"},
      {"@bikes/yz/frame.qm", "@skins/a--b.png", "@bikes/yz/frame-.qm"},
      {"frame.qm", "@my-own-skins/plain.png", nullptr},        // dashes in the folder do not count
      {"@bikes/yz/frame.qm", "@bikes/yz/skin-red.png", nullptr},  // one dash only
      {"@bikes/yz/frame", "@bikes/yz/skin-red-2.png", nullptr},   // no extension
      {"@bikes.v2/frame", "@bikes/yz/skin-red-2.png", nullptr},   // the last "." is in a folder name
  };
  for (const auto& c : cases) {
    char* name = skin_variant_name(c.model, c.skin, ".qm");
    if (c.expected) {
      EXPECT_STREQ(name, c.expected) << c.model << " " << c.skin;
    } else {
      EXPECT_EQ(name, nullptr) << c.model << " " << c.skin;
    }
    std::free(name);
  }
}

const char* const one_triangle = "QM1\n1 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";

TEST_F(ModelFilesTest, ASkinLoadsItsVariantBesideTheModelThenInItsOwnFolder) {
  put("bikes/yz/frame.qm", one_triangle);
  put("bikes/yz/frame-red.qm", one_triangle);
  put("skins/mine/frame-blue.qm", one_triangle);

  model_record* red = skin_model_load("@bikes/yz/frame.qm", "@skins/mine/skin-red-1.png", 1);
  ASSERT_NE(red, nullptr);
  EXPECT_STREQ(model_name(red), "@bikes/yz/frame-red.qm");

  model_record* blue = skin_model_load("@bikes/yz/frame.qm", "@skins/mine/skin-blue-1.png", 1);
  ASSERT_NE(blue, nullptr);
  EXPECT_STREQ(model_name(blue), "@skins/mine/frame-blue.qm");

  // No variant word (one dash), or no skin at all: the plain model.
  model_record* plain = skin_model_load("@bikes/yz/frame.qm", "@skins/mine/skin-red.png", 1);
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(model_name(plain), "@bikes/yz/frame.qm");
  EXPECT_EQ(skin_model_load("@bikes/yz/frame.qm", nullptr, 1), plain);
  // The folder's dot holds no extension: the plain model path, by its full name.
  put("bikes.v2/frame", one_triangle);
  model_record* folder_dot = skin_model_load("@bikes.v2/frame", "@skins/mine/skin-red-1.png", 1);
  ASSERT_NE(folder_dot, nullptr);
  EXPECT_STREQ(model_name(folder_dot), "@bikes.v2/frame");
  EXPECT_EQ(messages_containing("Warning"), 0);
}

TEST_F(ModelFilesTest, AMissingVariantNeverFallsBackToThePlainModel) {
  put("bikes/yz/frame.qm", one_triangle);
  EXPECT_EQ(skin_model_load("@bikes/yz/frame.qm", "@skins/mine/skin-green-1.png", 0), nullptr);
  EXPECT_EQ(messages_containing("Warning"), 0);

  EXPECT_EQ(skin_model_load("@bikes/yz/frame.qm", "@skins/mine/skin-green-1.png", 1), nullptr);
  EXPECT_EQ(messages_containing("Warning: Can't load @bikes/yz/frame-green.qm or @skins/mine/frame-green.qm"), 1);

  // A skin name without a folder has only the one place to look.
  EXPECT_EQ(skin_model_load("@bikes/yz/frame.qm", "skin-gold-1.png", 1), nullptr);
  EXPECT_EQ(messages_containing("Warning: Can't load @bikes/yz/frame-gold.qm"), 1);

  EXPECT_EQ(skin_model_load("@bikes/yz/missing.qm", nullptr, 1), nullptr);
  EXPECT_EQ(messages_containing("Warning: Can't load @bikes/yz/missing.qm"), 1);
  EXPECT_EQ(skin_model_load("@bikes/yz/missing.qm", nullptr, 0), nullptr);
  EXPECT_EQ(messages_containing("Warning: Can't load @bikes/yz/missing.qm"), 1);
}

}  // namespace
