// Drawing models on the driver: the program path against the fixed function, materials, passes, detail levels,
// and the processor's environment coordinates.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "graphics/gl_probe.h"
#include "graphics/model_draw.h"
#include "graphics/model_fixture.h"
#include "graphics/model_load.h"
#include "graphics/shader_programs.h"
#include "scene/scene_services.h"

namespace {

const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float origin[3] = {0, 0, 0};

// A cube of side 2 with a normal per face, faces counter-clockwise from outside. Skinned with two bones when
// bones is set: the upper corners follow bone 1 most, the lower ones bone 0.
std::string cube_text(bool bones, const char* material = "32 1 0 0 0") {
  struct face {
    float n[3], u[3], v[3];
  } faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
               {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
               {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  std::string text = bones ? "QM2 2 rig\n" : "QM1\n";
  text += std::string(material) + " 24 12\n";
  const int corner_signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const face& f : faces)
    for (const auto& s : corner_signs) {
      float p[3];
      for (int k = 0; k < 3; ++k) p[k] = f.n[k] + s[0] * f.u[k] + s[1] * f.v[k];
      text += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
              std::to_string(f.n[0]) + " " + std::to_string(f.n[1]) + " " + std::to_string(f.n[2]) + " " +
              std::to_string((s[0] + 1) / 2) + " " + std::to_string((s[1] + 1) / 2);
      if (bones) text += p[1] > 0 ? " 0.25 0.75" : " 0.75 0.25";
      text += "\n";
    }
  for (int f = 0; f < 6; ++f) {
    int b = f * 4;
    text += std::to_string(b) + " " + std::to_string(b + 1) + " " + std::to_string(b + 2) + "\n";
    text += std::to_string(b) + " " + std::to_string(b + 2) + " " + std::to_string(b + 3) + "\n";
  }
  return text;
}

// A white texture, a directional light, an ambient term, no fog, the cube turned to show three faces.
void set_scene() {
  static GLuint white = 0;
  if (!glIsTexture(white)) {
    const uint8_t texel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  }
  glViewport(0, 0, GL_TEST_SIZE, GL_TEST_SIZE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.1, 0.1, -0.1, 0.1, 0.2, 20);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat light_position[4] = {0.3f, 0.5f, 0.8f, 0.0f};
  const GLfloat light_diffuse[4] = {0.7f, 0.6f, 0.5f, 1.0f};
  const GLfloat light_ambient[4] = {0.2f, 0.2f, 0.3f, 1.0f};
  const GLfloat global_ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
  const GLfloat white4[4] = {1, 1, 1, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light_position);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white4);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glMaterialfv(GL_FRONT, GL_AMBIENT, white4);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white4);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_FOG);
  glFogf(GL_FOG_DENSITY, 0.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, white);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glTranslatef(0, 0, -7);
  glRotatef(30, 1, 0, 0);
  glRotatef(40, 0, 1, 0);
}

// Bones that turn the cube by 20 degrees about z and pull its halves apart along y.
struct pose {
  float centres[6] = {0.5f, 0, 0, 0, 0.5f, 0};
  float translations[6] = {0, -0.25f, 0, 0, 0.25f, 0};
  float rotations[18];
  pose() {
    const float c = std::cos(0.349066f), s = std::sin(0.349066f);
    const float r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};  // column order
    std::memcpy(rotations, r, sizeof r);
    std::memcpy(rotations + 9, r, sizeof r);
  }
};

class ModelDrawTest : public ModelFilesTest {
 protected:
  static void SetUpTestSuite() { gl_test_window_open(); }
  static void TearDownTestSuite() { gl_test_window_close(); }
  void SetUp() override {
    ModelFilesTest::SetUp();
    ASSERT_NE(gl_test_window(), nullptr);
    shaders_delete_all();
    shaders_in_use = 1;
    ASSERT_EQ(shaders_init(), 1);
    shaders_in_use = 0;
    no_vertex_arrays = 0;
    render_stats = {};
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    shaders_in_use = 1;
    shader_use(SHADER_FIXED);
    shaders_delete_all();
    shaders_in_use = 0;
    no_vertex_arrays = 0;
    ModelFilesTest::TearDown();
  }

  // Reads the model with the programs on or off (display lists differ) and draws it lit, returning the image.
  std::vector<uint8_t> draw_cube(bool bones, bool programs, bool immediate = false) {
    put("cube.qm", cube_text(bones));
    shaders_in_use = programs ? 1 : 0;
    no_vertex_arrays = immediate ? 1 : 0;
    model_record* model = model_read_file("@cube.qm");
    EXPECT_NE(model, nullptr);
    if (!model) return {};
    if (immediate && model->display_list) {
      // Sent from the part's own data each time, as a part without a list would be.
      glDeleteLists(model->display_list, 1);
      model->display_list = 0;
    }
    set_scene();
    shader_use(SHADER_LIT);
    pose p;
    model_draw(model, origin, origin, identity, p.centres, p.translations, p.rotations, bones ? 2 : 0);
    shader_use(SHADER_FIXED);
    std::vector<uint8_t> image = read_pixels();
    model_free(model);
    shaders_in_use = 0;
    no_vertex_arrays = 0;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return image;
  }
};

// Pixels differing by more than a few levels in some channel.
int pixels_apart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int levels) {
  int n = 0;
  for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    int most = 0;
    for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(a[i + k] - b[i + k]));
    if (most > levels) ++n;
  }
  return n;
}

int lit_pixels(const std::vector<uint8_t>& image) {
  int n = 0;
  for (size_t i = 0; i + 2 < image.size(); i += 3) n += image[i] + image[i + 1] + image[i + 2] > 0;
  return n;
}

TEST_F(ModelDrawTest, TheProgramPathAndTheFixedFunctionDrawTheSameLitModel) {
  for (bool bones : {false, true}) {
    std::vector<uint8_t> fixed = draw_cube(bones, false);
    std::vector<uint8_t> programs = draw_cube(bones, true);
    ASSERT_FALSE(fixed.empty());
    EXPECT_GT(lit_pixels(fixed), 400) << bones;
    // Three faces in three shades.
    std::vector<int> shades;
    for (size_t i = 0; i + 2 < fixed.size(); i += 3)
      if (fixed[i] && std::find(shades.begin(), shades.end(), fixed[i]) == shades.end()) shades.push_back(fixed[i]);
    EXPECT_GE(shades.size(), 3u) << bones;
    if (!bones) {
      EXPECT_LE(largest_difference(fixed, programs), 2);
    } else {
      // Skinned on the card or on the processor: the same faces, up to a pixel along the edges.
      EXPECT_LE(pixels_apart(fixed, programs, 2), 40);
    }
    // Immediate mode sends the same triangles, with tangents, weights and bone indices for the programs.
    std::vector<uint8_t> immediate = draw_cube(bones, false, true);
    EXPECT_LE(largest_difference(fixed, immediate), 1) << bones;
    std::vector<uint8_t> immediate_programs = draw_cube(bones, true, true);
    EXPECT_LE(largest_difference(programs, immediate_programs), 1) << bones;
  }
}

// A skinned model read and posed without the programs (no display list; the pose written over its first copy),
// then drawn by the programs, from its arrays or immediately: posed once from its bind pose, as a fresh one is.
TEST_F(ModelDrawTest, APartPosedOnTheProcessorIsPosedFromItsBindPoseByThePrograms) {
  for (bool immediate : {false, true}) {
    const std::vector<uint8_t> fresh = draw_cube(true, true, immediate);
    put("cube.qm", cube_text(true));
    shaders_in_use = 0;
    no_vertex_arrays = immediate ? 1 : 0;
    model_record* model = model_read_file("@cube.qm");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->display_list, 0u);
    pose p;
    set_scene();
    model_draw(model, origin, origin, identity, p.centres, p.translations, p.rotations, 2);
    shaders_in_use = 1;
    set_scene();
    shader_use(SHADER_LIT);
    model_draw(model, origin, origin, identity, p.centres, p.translations, p.rotations, 2);
    shader_use(SHADER_FIXED);
    const std::vector<uint8_t> again = read_pixels();
    model_free(model);
    shaders_in_use = 0;
    no_vertex_arrays = 0;
    EXPECT_GT(lit_pixels(again), 400) << immediate;
    EXPECT_LE(largest_difference(fresh, again), 1) << immediate;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModelDrawTest, TheLitPassSetsEachMaterialAndStopsAtTheFirstReflectivePart) {
  const char* triangle = "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n";
  put("parts.qm", std::string("QM1\n0 1 0.5 0.25 0.125 3 1\n") + triangle + "0 1 2\n-1 0.5 1 1 1 3 2\n" + triangle +
                      "0 1 2\n0 1 2\n64 1 1 1 1 3 1\n" + triangle + "0 1 2\n");
  model_record* model = model_read_file("@parts.qm");
  ASSERT_NE(model, nullptr);
  set_scene();
  model_draw_rigid(model, origin, origin, identity);
  EXPECT_EQ(render_stats.model_triangles, 1);
  EXPECT_EQ(render_stats.model_vertices, 3);
  GLfloat specular[4], shininess = -1;
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  EXPECT_FLOAT_EQ(shininess, 0.125f);  // mode 0 is raised to the least exponent
  EXPECT_FLOAT_EQ(specular[0], 0.5f);
  EXPECT_FLOAT_EQ(specular[2], 0.125f);
  EXPECT_FLOAT_EQ(specular[3], 1.0f);

  // The reflective pass draws only the middle part, in its colour times its brightness.
  render_stats = {};
  model_draw_reflective_rigid(model, origin, origin, identity);
  EXPECT_EQ(render_stats.model_triangles, 2);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.5f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  reflections_enabled = 0;
  EXPECT_EQ(model_has_reflection(model), 0);
  reflections_enabled = 1;
  EXPECT_EQ(model_has_reflection(model), 1);
  model_free(model);

  put("sixty_four.qm", std::string("QM1\n64 1 1 1 1 3 1\n") + triangle + "0 1 2\n");
  model = model_read_file("@sixty_four.qm");
  ASSERT_NE(model, nullptr);
  model_draw_rigid(model, origin, origin, identity);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  EXPECT_FLOAT_EQ(shininess, 64.0f);
  EXPECT_EQ(model_has_reflection(model), 0);
  model_free(model);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModelDrawTest, ASelfLitPartGlowsInItsColourAndPutsTheSceneAmbientBack) {
  put("glow.qm", std::string("QM1\n-2 0.5 1 0.5 0 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n"));
  model_record* model = model_read_file("@glow.qm");
  ASSERT_NE(model, nullptr);
  EXPECT_FLOAT_EQ(model->brightness, 0.5f);
  set_scene();
  model_draw_rigid(model, origin, origin, identity);
  GLfloat model_ambient[4], light_ambient[4], diffuse[4];
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  const float expected_model[4] = {0.1f, 0.1f, 0.1f, 1.0f}, expected_light[4] = {0.2f, 0.2f, 0.3f, 1.0f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(model_ambient[k], expected_model[k]) << k;
    EXPECT_FLOAT_EQ(light_ambient[k], expected_light[k]) << k;
    EXPECT_FLOAT_EQ(diffuse[k], 1.0f) << k;
  }
  EXPECT_EQ(render_stats.model_triangles, 1);
  model_free(model);
}

TEST_F(ModelDrawTest, TheDetailLevelDrawnFollowsTheDistanceFromTheCamera) {
  // The model has 12 triangles, its level 1 (distance 2) 2 and its level 3 (distance 8) 1.
  put("m/thing.qm", cube_text(false));
  put("m/thing_lod1.qm", "QM1\n32 1 1 1 1 3 2\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n0 2 1\n");
  put("m/thing_lod3.qm", "QM1\n32 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n");
  model_record* model = model_load("@m/thing.qm");
  ASSERT_NE(model, nullptr);
  set_scene();
  scene_camera.position[0] = scene_camera.position[1] = scene_camera.position[2] = 0;
  struct {
    float distance;
    int triangles;
  } cases[] = {{1.9f, 12}, {2.0f, 2}, {7.9f, 2}, {8.0f, 1}, {100, 1}};
  for (const auto& c : cases) {
    render_stats = {};
    const float position[3] = {0, c.distance, 0};
    model_draw_rigid(model, origin, position, identity);
    EXPECT_EQ(render_stats.model_triangles, c.triangles) << c.distance;
  }
}

TEST_F(ModelDrawTest, WithoutProgramsTheReflectionCoordinatesComeFromTheViewRay) {
  // A quad in the plane z = 0 facing -z, seen by an eye on the -z axis: the centre reflects straight back (-z),
  // which lies on the horizon (radius 0.25) of the angular map.
  put("mirror.qm",
      "QM1\n-1 1 1 1 1 4 2\n"
      "-1 -1 0 0 0 -1 0 0\n1 -1 0 0 0 -1 1 0\n1 1 0 0 0 -1 1 1\n0 0 0 0 0 -1 0 1\n0 2 1\n0 3 2\n");
  model_record* model = model_read_file("@mirror.qm");
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->env_texcoords, nullptr);
  const float before_u = model->texcoords[6], before_v = model->texcoords[7];
  set_scene();
  const float eye[3] = {0, 0, -10};
  model_draw_reflective_rigid(model, eye, origin, identity);
  EXPECT_NEAR(model->env_texcoords[6], 0.5f, 1e-6);
  EXPECT_NEAR(model->env_texcoords[7], 0.25f, 1e-6);
  // The part's own texture coordinates are untouched: a later export still writes them.
  EXPECT_FLOAT_EQ(model->texcoords[6], before_u);
  EXPECT_FLOAT_EQ(model->texcoords[7], before_v);

  // Turned by 90 degrees about y (world = rotation x model), the mirror faces -x; an eye on the -x axis sees the
  // ray come back along -x: on the horizon at the map's left.
  const float turned[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  const float side_eye[3] = {-10, 0, 0};
  model_draw_reflective_rigid(model, side_eye, origin, turned);
  EXPECT_NEAR(model->env_texcoords[6], 0.25f, 1e-6);
  EXPECT_NEAR(model->env_texcoords[7], 0.5f, 1e-6);

  // An eye straight above a floor mirror sees straight up: the map's centre.
  put("floor.qm", "QM1\n-1 1 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 2 1\n");
  model_record* floor = model_read_file("@floor.qm");
  ASSERT_NE(floor, nullptr);
  const float above[3] = {0, 10, 0};
  model_draw_reflective_rigid(floor, above, origin, identity);
  EXPECT_NEAR(floor->env_texcoords[0], 0.5f, 1e-6);
  EXPECT_NEAR(floor->env_texcoords[1], 0.5f, 1e-6);
  model_free(floor);
  model_free(model);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
