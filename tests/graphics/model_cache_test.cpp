// The model cache and detail levels: loading once by name, generations and release, "_lod" files, level choice.
#include <string>

#include "graphics/model_fixture.h"
#include "graphics/model_lod.h"
#include "platform/quav_log.h"
#include "scene/scene_services.h"

namespace {

// A one-triangle model whose colour tells the files apart.
std::string tagged_model(float red) {
  return "QM1\n1 1 " + std::to_string(red) + " 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";
}

TEST_F(ModelFilesTest, AModelIsReadOnceAndFoundAgainByNameInAnyCase) {
  put("bikes/frame.qm", tagged_model(0.5f));
  model_record* first = model_load("@bikes/frame.qm");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(model_name(first), "@bikes/frame.qm");
  EXPECT_EQ(model_load("@bikes/frame.qm"), first);
  EXPECT_EQ(messages_containing("case mismatch"), 0);
  EXPECT_EQ(model_load("@BIKES/Frame.qm"), first);
  EXPECT_EQ(messages_containing("Warning: case mismatch on '@BIKES/Frame.qm'"), 1);
  EXPECT_EQ(model_cache.count, 1);
  EXPECT_EQ(model_load("@bikes/missing.qm"), nullptr);
  EXPECT_EQ(model_cache.count, 1);
}

TEST_F(ModelFilesTest, ReleaseFreesModelsOfOlderGenerationsAndKeepsStartUpAndCurrentOnes) {
  put("a.qm", tagged_model(0.1f));
  put("b.qm", tagged_model(0.2f));
  put("c.qm", tagged_model(0.3f));
  put("d.qm", tagged_model(0.4f));
  ASSERT_NE(model_load("@a.qm"), nullptr);  // generation 0: start-up
  model_generation = 1;
  ASSERT_NE(model_load("@b.qm"), nullptr);
  ASSERT_NE(model_load("@c.qm"), nullptr);
  model_generation = 2;
  ASSERT_NE(model_load("@d.qm"), nullptr);
  ASSERT_NE(model_load("@c.qm"), nullptr);  // a hit renews the generation: c survives the track change
  model_load("@a.qm");                       // and a start-up model hit now joins generation 2
  verbose_level = 1;
  models_release_stale();
  verbose_level = 0;
  ASSERT_EQ(model_cache.count, 3);
  const char* kept[] = {"@a.qm", "@c.qm", "@d.qm"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(model_name(static_cast<model_record**>(model_cache.data)[i]), kept[i]);
  EXPECT_EQ(messages_containing("deleting model @b.qm"), 1);
  EXPECT_EQ(messages_containing("deleting model"), 1);
  model_generation = 3;
  models_release_stale();
  EXPECT_EQ(model_cache.count, 0);
}

TEST_F(ModelFilesTest, LodFilesHangOffTheModelByDistanceWhateverTheIndexOrder) {
  put("m/frame.qm", tagged_model(0.0f));
  put("m/frame_lod3.qm.gz", gzip_of(tagged_model(3.0f)));
  put("m/frame_lod1.qm", tagged_model(1.0f));
  put("m/frame_lod2.qm", "not a model");        // fails to read: skipped
  put("m/frame_lodx.qm", tagged_model(9.0f));   // a letter after "_lod": no level
  put("m/frame_lodinf.qm", tagged_model(9.0f)); // nor a word that reads as a number
  put("m/framework_lod1.qm", tagged_model(9.0f));
  model_record* model = model_load("@m/frame.qm");
  ASSERT_NE(model, nullptr);
  model_record* first = model->next_lod;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next_lod, nullptr);
  EXPECT_EQ(first->next_lod->next_lod, nullptr);
  EXPECT_FLOAT_EQ(first->lod_distance, 2.0f);
  EXPECT_FLOAT_EQ(first->red, 1.0f);
  EXPECT_STREQ(first->name, "@m/frame_lod1.qm");
  EXPECT_FLOAT_EQ(first->next_lod->lod_distance, 8.0f);
  EXPECT_FLOAT_EQ(first->next_lod->red, 3.0f);
  EXPECT_STREQ(first->next_lod->name, "@m/frame_lod3.qm");
  EXPECT_EQ(model_cache.count, 1);
}

TEST(ModelLod, InsertionKeepsAscendingDistanceAndPutsATieFirst) {
  mesh_part model = {}, a = {}, b = {}, c = {}, d = {};
  a.lod_distance = 8;
  b.lod_distance = 2;
  c.lod_distance = 4;
  d.lod_distance = 4;
  for (mesh_part* level : {&a, &b, &c, &d}) model_insert_detail_level(&model, level);
  EXPECT_EQ(model.next_lod, &b);
  EXPECT_EQ(b.next_lod, &d);
  EXPECT_EQ(d.next_lod, &c);
  EXPECT_EQ(c.next_lod, &a);
  EXPECT_EQ(a.next_lod, nullptr);
}

TEST(ModelLod, TheLevelDrawnDependsOnTheCameraDistanceScaleAndBias) {
  mesh_part model = {}, l2 = {}, l4 = {}, l8 = {};
  l2.lod_distance = 2;
  l4.lod_distance = 4;
  l8.lod_distance = 8;
  model.next_lod = &l2;
  l2.next_lod = &l4;
  l4.next_lod = &l8;
  struct {
    float scale, bias, distance;
    const mesh_part* expected;
  } cases[] = {
      {1, 0, 1.9f, &model}, {1, 0, 2.0f, &l2},  // a tie takes the level
      {1, 0, 7.9f, &l4},    {1, 0, 100, &l8},
      {1, 1, 1.0f, &l2},                         // a bias brings levels in sooner
      {1, 4, 0.0f, &l4},                         // levels at or inside the bias are always taken
      {2, 0, 1.5f, &l2},                         // a larger scale makes the model seem farther
      {0.5f, 0, 7.9f, &l2},
  };
  const float saved_scale = lod_scale, saved_bias = lod_bias;
  scene_camera.position[0] = 10;
  scene_camera.position[1] = -3;
  scene_camera.position[2] = 5;
  for (const auto& c : cases) {
    lod_scale = c.scale;
    lod_bias = c.bias;
    const float position[3] = {10, -3, 5 + c.distance};
    EXPECT_EQ(model_detail_level(&model, position), c.expected)
        << "scale " << c.scale << " bias " << c.bias << " distance " << c.distance;
  }
  lod_scale = saved_scale;
  lod_bias = saved_bias;
  scene_camera.position[0] = scene_camera.position[1] = scene_camera.position[2] = 0;
}

}  // namespace
