// Skinning on the processor: weighted bone transforms about their centres, and when the pose is left alone.
#include <cmath>

#include "graphics/model_fixture.h"
#include "graphics/model_load.h"
#include "graphics/model_skinning.h"
#include "graphics/shader_programs.h"

namespace {

// Three vertices: one on bone 0, one on bone 1, one shared half and half.
const char* const rig =
    "QM2 2 rig\n1 1 1 1 1 3 1\n"
    "2 0 0  1 0 0  0 0  1 0\n"
    "0 2 0  0 1 0  1 0  0 1\n"
    "1 1 0  1 0 0  0 1  1 1\n"
    "0 1 2\n";

// Bone 0 turns 90 degrees about z around the point (1, 0, 0); bone 1 only moves by (0, 0, 3).
const float centres[6] = {1, 0, 0, 0, 0, 0};
const float translations[6] = {1, 0, 0, 0, 0, 3};
const float rotations[18] = {0, 1, 0, -1, 0, 0, 0, 0, 1,   // column order: x -> y, y -> -x
                             1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST_F(ModelFilesTest, SkinningMovesEachVertexByItsWeightedBones) {
  put("rig.qm", rig);
  model_record* part = model_read_file("@rig.qm");
  ASSERT_NE(part, nullptr);
  mesh_skin(part, centres, translations, rotations, 2);
  const float expected_positions[9] = {
      1, 1, 0,           // (2,0,0) - (1,0,0) = (1,0,0), turned (0,1,0), plus (1,0,0)
      0, 2, 3,           // bone 1 moves it by (0,0,3)
      0.5f, 0.5f, 1.5f,  // half of (0,0,0) + (1,0,0) from bone 0 and half of (1,1,3) from bone 1
  };
  const float expected_normals[9] = {0, 1, 0, 0, 1, 0, 1 / std::sqrt(2.0f), 1 / std::sqrt(2.0f), 0};
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(part->positions[k], expected_positions[k], 1e-6) << k;
    EXPECT_NEAR(part->normals[k], expected_normals[k], 1e-6) << k;
  }
  // The bind pose is kept for the next pose.
  EXPECT_FLOAT_EQ(part->positions[9], 2.0f);
  // Tangents turn with the bones and stay unit length.
  for (int v = 0; v < 3; ++v) {
    const float* t = part->tangents + v * 3;
    EXPECT_NEAR(std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]), 1.0f, 1e-5) << v;
  }

  // Another bone count, or the card doing the skinning, leaves the last pose in place.
  const float still[6] = {0, 0, 0, 0, 0, 0};
  mesh_skin(part, still, still, rotations, 1);
  EXPECT_NEAR(part->positions[2 * 3 + 2], 1.5f, 1e-6);
  shaders_in_use = 1;
  mesh_skin(part, still, still, rotations, 2);
  shaders_in_use = 0;
  EXPECT_NEAR(part->positions[2 * 3 + 2], 1.5f, 1e-6);
  model_free(part);
}

TEST_F(ModelFilesTest, ANormalThatSkinsToNothingStaysFinite) {
  // Two bones turning a normal in opposite directions with equal weights cancel it out.
  put("cancel.qm",
      "QM2 2 rig\n1 1 1 1 1 3 1\n"
      "0 0 0  1 0 0  0 0  1 1\n1 0 0  1 0 0  1 0  1 1\n0 1 0  1 0 0  0 1  1 1\n0 1 2\n");
  model_record* part = model_read_file("@cancel.qm");
  ASSERT_NE(part, nullptr);
  const float zero[6] = {0, 0, 0, 0, 0, 0};
  const float opposite[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0, 0, -1, 0, 0, 0, 1};
  mesh_skin(part, zero, zero, opposite, 2);
  for (int k = 0; k < 9; ++k) {
    EXPECT_TRUE(std::isfinite(part->normals[k])) << k;
    EXPECT_TRUE(std::isfinite(part->tangents[k])) << k;
  }
  model_free(part);
}

}  // namespace
