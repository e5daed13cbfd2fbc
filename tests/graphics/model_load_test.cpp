// Reading model files: the three layouts, bone weights, damaged and truncated files, tangents.
#include <cmath>
#include <string>
#include <vector>

#include "graphics/model_load.h"
#include "graphics/shader_programs.h"
#include "graphics/model_fixture.h"

namespace {

// A unit right triangle in the xy plane, facing +z, with u along x and v along y in the file.
const char* const triangle_vertices =
    "0 0 0  0 0 1  0 0\n"
    "1 0 0  0 0 1  1 0\n"
    "0 1 0  0 0 1  0 1\n";

struct layout_case {
  const char* label;
  std::string text;
  int parts;
  float mode;        // first part
  float brightness;  // first part, as kept
  float red;         // first part
  int bone_count;    // first part
  int reflective;    // model-wide flag
};

class ModelLayoutTest : public ModelFilesTest, public ::testing::WithParamInterface<layout_case> {};

TEST_P(ModelLayoutTest, ReadsPartsAndMaterials) {
  const layout_case& c = GetParam();
  put("m.qm", c.text);
  model_record* model = model_read_file("@m.qm");
  ASSERT_NE(model, nullptr);
  int parts = 0;
  for (mesh_part* p = model; p; p = p->next) {
    ++parts;
    EXPECT_STREQ(p->name, "@m.qm");
    EXPECT_EQ(p->vertex_count, 3);
    EXPECT_EQ(p->triangle_count, 1);
  }
  EXPECT_EQ(parts, c.parts);
  EXPECT_FLOAT_EQ(model->mode, c.mode);
  EXPECT_FLOAT_EQ(model->brightness, c.brightness);
  EXPECT_FLOAT_EQ(model->red, c.red);
  EXPECT_EQ(model->bone_count, c.bone_count);
  EXPECT_EQ(model->reflective, c.reflective);
  EXPECT_EQ(model->next_lod, nullptr);
  // v is flipped: the file's (0, 1) is held as (0, 0), its (0, 0) as (0, 1).
  EXPECT_FLOAT_EQ(model->texcoords[1], 1.0f);
  EXPECT_FLOAT_EQ(model->texcoords[5], 0.0f);
  EXPECT_EQ(model->triangles[0], 0);
  EXPECT_EQ(model->triangles[2], 2);
  EXPECT_EQ((model->bone_weights != nullptr), c.bone_count > 0);
  model_free(model);
}

INSTANTIATE_TEST_SUITE_P(
    layouts, ModelLayoutTest,
    ::testing::Values(
        layout_case{"legacy", std::string("3 1\n") + triangle_vertices + "0 1 2\n", 1, 32.0f, 1.0f, 1.0f, 0, 0},
        // Mode 0.05 is kept as is; a lit part's brightness is 1 whatever the file says.
        layout_case{"qm1", std::string("QM1\n0.05 0.5 0.25 1 1 3 1\n") + triangle_vertices + "0 1 2\n", 1, 0.05f,
                    1.0f, 0.25f, 0, 0},
        // A reflective second part marks the whole model.
        layout_case{"qm1_two_parts",
                    std::string("QM1\n64 0.5 1 1 1 3 1\n") + triangle_vertices + "0 1 2\n-1 0.7 1 1 1 3 1\n" +
                        triangle_vertices + "0 1 2\n",
                    2, 64.0f, 1.0f, 1.0f, 0, 1},
        layout_case{"qm1_self_lit", std::string("QM1\n-2 0.6 1 0 0 3 1\n") + triangle_vertices + "0 1 2\n", 1,
                    -2.0f, 0.6f, 1.0f, 0, 0},
        layout_case{"qm2_two_bones",
                    "QM2 2 skeleton_name\n10 1 1 1 1 3 1\n"
                    "0 0 0  0 0 1  0 0  1 0\n"
                    "1 0 0  0 0 1  1 0  0 1\n"
                    "0 1 0  0 0 1  0 1  0.5 0.5\n"
                    "0 1 2\n",
                    1, 10.0f, 1.0f, 1.0f, 2, 0},
        layout_case{"qm2_no_bones", std::string("QM2 0 none\n10 1 1 1 1 3 1\n") + triangle_vertices + "0 1 2\n", 1,
                    10.0f, 1.0f, 1.0f, 0, 0}),
    [](const ::testing::TestParamInfo<layout_case>& param_info) { return std::string(param_info.param.label); });

TEST_F(ModelFilesTest, WeightsKeepTheFourLargestSlotsInArrivalOrderAndNormalise) {
  // Vertex 0: five influences (one warning for the part); vertex 1: no positive weight; vertex 2: a single bone.
  put("w.qm",
      "QM2 5 rig\n0 1 1 1 1 3 1\n"
      "0 0 0 0 0 1 0 0  0.4 0.3 0.2 0.1 0.05\n"
      "1 0 0 0 0 1 1 0  0 0 -1 0 0\n"
      "0 1 0 0 0 1 0 1  0 0 0 2 0\n"
      "0 1 2\n"
      "0 1 1 1 1 3 1\n"
      "0 0 0 0 0 1 0 0  0.4 0.3 0.2 0.1 0.05\n"
      "1 0 0 0 0 1 1 0  0.4 0.3 0.2 0.1 0.05\n"
      "0 1 0 0 0 1 0 1  1 0 0 0 0\n"
      "0 1 2\n");
  model_record* model = model_read_file("@w.qm");
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->bone_count, 5);
  const float* w = model->bone_weights;
  const int32_t* b = model->bone_indices;
  const int32_t bones0[4] = {0, 1, 2, 4};
  const float weights0[4] = {0.4f / 0.95f, 0.3f / 0.95f, 0.2f / 0.95f, 0.05f / 0.95f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(b[k], bones0[k]) << k;
    EXPECT_NEAR(w[k], weights0[k], 1e-6) << k;
    EXPECT_FLOAT_EQ(w[4 + k], 0.25f) << k;
    EXPECT_EQ(b[4 + k], 0) << k;
  }
  EXPECT_NEAR(w[0], 0.421, 0.001);
  EXPECT_NEAR(w[3], 0.053, 0.001);
  EXPECT_FLOAT_EQ(w[8], 1.0f);
  EXPECT_EQ(b[8], 3);
  EXPECT_FLOAT_EQ(w[9] + w[10] + w[11], 0.0f);
  // The bind pose is kept after the current positions.
  EXPECT_FLOAT_EQ(model->positions[9 + 3], 1.0f);
  // At most one warning a part: the second part has two such vertices.
  EXPECT_EQ(messages_containing("Warning: vertex with more than 4 bone influences in '@w.qm'"), 2);
  model_free(model);
}

struct damaged_case {
  const char* label;
  std::string text;
};

class DamagedModelTest : public ModelFilesTest, public ::testing::WithParamInterface<damaged_case> {};

TEST_P(DamagedModelTest, IsRefusedWithAMessage) {
  put("bad.qm", GetParam().text);
  EXPECT_EQ(model_read_file("@bad.qm"), nullptr);
  EXPECT_EQ(messages_containing("Error reading '@bad.qm'"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    files, DamagedModelTest,
    ::testing::Values(
        damaged_case{"index_past_the_vertices", std::string("QM1\n1 1 1 1 1 3 1\n") + triangle_vertices + "0 1 3\n"},
        damaged_case{"negative_index", std::string("QM1\n1 1 1 1 1 3 1\n") + triangle_vertices + "0 -1 2\n"},
        damaged_case{"legacy_index_past_the_vertices", std::string("3 1\n") + triangle_vertices + "0 1 7\n"},
        damaged_case{"negative_vertex_count", "QM1\n1 1 1 1 1 -3 1\n"},
        damaged_case{"negative_triangle_count", std::string("3 -1\n") + triangle_vertices},
        damaged_case{"huge_count", "QM1\n1 1 1 1 1 2000000000 1\n0 0 0 0 0 1 0 0\n"},
        damaged_case{"too_many_bones", "QM2 11 rig\n1 1 1 1 1 0 0\n"},
        damaged_case{"negative_bones", "QM2 -1 rig\n1 1 1 1 1 0 0\n"},
        // A good first part does not save a model whose second part is damaged.
        damaged_case{"damaged_second_part", std::string("QM1\n1 1 1 1 1 3 1\n") + triangle_vertices +
                                                "0 1 2\n1 1 1 1 1 3 1\n" + triangle_vertices + "0 1 9\n"}),
    [](const ::testing::TestParamInfo<damaged_case>& param_info) { return std::string(param_info.param.label); });

TEST_F(ModelFilesTest, UnreadableFilesGiveNullWithoutAMessage) {
  put("qm3.qm", std::string("QM3\n1 1 1 1 1 3 1\n") + triangle_vertices + "0 1 2\n");
  put("empty.qm", "");
  put("words.qm", "hello world\n");
  put("no_parts.qm", "QM1\n");
  put("cut_legacy.qm", std::string("3 1\n0 0 0 0 0 1 0 0\n1 0"));
  for (const char* name : {"@qm3.qm", "@empty.qm", "@words.qm", "@no_parts.qm", "@cut_legacy.qm", "@missing.qm"})
    EXPECT_EQ(model_read_file(name), nullptr) << name;
  EXPECT_EQ(messages_containing("Error"), 0);
}

TEST_F(ModelFilesTest, ATruncatedLastPartIsDroppedAndThePartsBeforeItStay) {
  put("cut.qm", std::string("QM1\n1 1 1 1 1 3 1\n") + triangle_vertices + "0 1 2\n-1 1 1 1 1 3 1\n0 0 0 0 0 1");
  model_record* model = model_read_file("@cut.qm");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->next, nullptr);
  EXPECT_EQ(model->reflective, 0);
  EXPECT_EQ(messages_containing("Error"), 0);
  model_free(model);
}

TEST_F(ModelFilesTest, ACompressedFileIsReadByItsPlainName) {
  put("z.qm.gz", gzip_of(std::string("QM1\n1 1 1 1 1 3 1\n") + triangle_vertices + "0 1 2\n"));
  model_record* model = model_read_file("@z.qm");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->vertex_count, 3);
  model_free(model);
}

// Tangents of one triangle (vertices 0..2) plus vertex 3 that no triangle uses.
std::vector<float> tangents_of(const char* vertices_and_triangle) {
  std::string text = std::string("QM1\n1 1 1 1 1 4 1\n") + vertices_and_triangle;
  const std::string path = scratch_dir("tangent") + "/t.qm";
  write_bytes(path, text);
  model_record* model = model_read_file(path.c_str());
  std::vector<float> out;
  if (!model) return out;
  out.assign(model->tangents, model->tangents + 12);
  model_free(model);
  return out;
}

TEST(MeshTangents, FollowUFlipWithMirroredMapsAndFallBackOnDegenerateOnes) {
  const char* unused = "5 5 5  0 1 0  0 0\n";
  struct {
    const char* label;
    std::string triangle;
    float expected[3];
  } cases[] = {
      // u along +x, v along +y in the file, so along -y once flipped: T turns to keep (T, B, normal) right-handed.
      {"v_up_in_the_file", std::string(triangle_vertices) + unused + "0 1 2\n", {-1, 0, 0}},
      {"v_down_in_the_file",
       std::string("0 0 0 0 0 1 0 1\n1 0 0 0 0 1 1 1\n0 1 0 0 0 1 0 0\n") + unused + "0 1 2\n", {1, 0, 0}},
      // u running against x changes nothing: only the handedness counts.
      {"u_mirrored",
       std::string("0 0 0 0 0 1 1 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 1 1\n") + unused + "0 1 2\n", {-1, 0, 0}},
      // No texture mapping: the longer edge (p2 - p0, along y, length 2) gives the direction.
      {"degenerate", std::string("0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 2 0 0 0 1 0 0\n") + unused + "0 1 2\n",
       {0, 1, 0}},
      // Nothing at all: all three corners at one point.
      {"collapsed", std::string("0 0 0 0 0 1 0 0\n0 0 0 0 0 1 0 0\n0 0 0 0 0 1 0 0\n") + unused + "0 1 2\n",
       {1, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<float> t = tangents_of(c.triangle.c_str());
    ASSERT_EQ(t.size(), 12u) << c.label;
    for (int v = 0; v < 3; ++v)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[v * 3 + k], c.expected[k], 1e-5) << c.label << " vertex " << v;
    // The vertex no triangle uses still gets a unit tangent, square to its normal (0, 1, 0).
    float length = std::sqrt(t[9] * t[9] + t[10] * t[10] + t[11] * t[11]);
    EXPECT_NEAR(length, 1.0f, 1e-5) << c.label;
    EXPECT_NEAR(t[10], 0.0f, 1e-5) << c.label;
  }
}

TEST_F(ModelFilesTest, SkinnedPartsKeepABindPoseCopyOfTheirTangents) {
  put("s.qm",
      "QM2 1 rig\n1 1 1 1 1 3 1\n"
      "0 0 0 0 0 1 0 0 1\n1 0 0 0 0 1 1 0 1\n0 1 0 0 0 1 0 1 1\n0 1 2\n");
  model_record* model = model_read_file("@s.qm");
  ASSERT_NE(model, nullptr);
  for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(model->tangents[9 + k], model->tangents[k]) << k;
  EXPECT_FLOAT_EQ(std::fabs(model->tangents[0]), 1.0f);
  model_free(model);
}

}  // namespace
