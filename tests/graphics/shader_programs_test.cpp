// The GLSL programs on the driver: all seven build, a failed one leaves none, slot changes, envmat and bone uniforms.
#include <GL/gl.h>
#include <GL/glext.h>

#include "gl_fixture.h"
#include "graphics/gl_ext.h"
#include "graphics/shader_programs.h"
#include "graphics/shader_sources.h"
#include "scene/scene_services.h"

namespace {

using is_object_proc = GLboolean (*)(GLuint);

GLint current_program() {
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  return program;
}

// Program and shader objects still alive among the first names the driver hands out.
int live_objects() {
  auto is_program = reinterpret_cast<is_object_proc>(quav_gl_proc_address("glIsProgram"));
  auto is_shader = reinterpret_cast<is_object_proc>(quav_gl_proc_address("glIsShader"));
  int live = 0;
  for (GLuint name = 1; name < 512; ++name) live += (is_program(name) ? 1 : 0) + (is_shader(name) ? 1 : 0);
  return live;
}

class ShaderProgramsTest : public gl_test {
 protected:
  void SetUp() override {
    gl_test::SetUp();
    shaders_delete_all();
    shaders_in_use = 1;
    render_stats = {};
  }
  void TearDown() override {
    shader_use(SHADER_FIXED);
    shaders_delete_all();
    shaders_in_use = 0;
  }
};

TEST_F(ShaderProgramsTest, AllSevenBuildAndTheirSamplersAreBound) {
  ASSERT_EQ(shaders_init(), 1);
  for (int32_t slot = 1; slot < SHADER_SLOT_COUNT; ++slot) EXPECT_NE(shader_handle(slot), 0u) << slot;
  EXPECT_EQ(shader_handle(0), 0u);
  EXPECT_EQ(shader_handle(8), 0u);
  // Seven sampler bindings, each a change to its slot and one back to slot 0.
  EXPECT_EQ(render_stats.shader_changes, 14);
  EXPECT_EQ(current_program(), 0);
  struct {
    int32_t slot;
    const char* sampler;
    GLint unit;
  } bindings[] = {{3, "nmap", 1}, {4, "nmap", 1}, {5, "nmap", 1}, {5, "smap", 2}, {6, "base", 1},
                  {7, "nmap", 1}, {7, "smap", 2}, {1, "tex", 0},  {7, "tex", 0}};
  for (const auto& b : bindings) {
    GLint location = qglGetUniformLocationARB(shader_handle(b.slot), b.sampler);
    ASSERT_NE(location, -1) << b.slot << " " << b.sampler;
    GLint unit = -1;
    qglGetUniformivARB(shader_handle(b.slot), location, &unit);
    EXPECT_EQ(unit, b.unit) << b.slot << " " << b.sampler;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramsTest, OneFailedProgramLeavesNoneAliveAndDrawingOnTheFixedFunction) {
  ASSERT_EQ(live_objects(), 0);
  const char* saved = shader_sources[SHADER_NORM_ENV].fragment_source;
  shader_sources[SHADER_NORM_ENV].fragment_source = "#define MAX_BONE 10\nvoid main() { this does not compile }\n";
  int built = shaders_init();
  shader_sources[SHADER_NORM_ENV].fragment_source = saved;
  EXPECT_EQ(built, 0);
  for (int32_t slot = 1; slot < SHADER_SLOT_COUNT; ++slot) EXPECT_EQ(shader_handle(slot), 0u) << slot;
  EXPECT_EQ(live_objects(), 0);

  // The game stores the result; from then on nothing selects a program or loads a uniform.
  shaders_in_use = built;
  render_stats = {};
  shader_use(SHADER_LIT);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  shader_set_envmat(identity);
  shader_set_bones(1, identity, identity, identity);
  EXPECT_EQ(current_program(), 0);
  EXPECT_EQ(render_stats.shader_changes, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A link failure (a fragment stage that compiles but has no main) is handled alike.
  shaders_in_use = 1;
  const char* saved_terrain = shader_sources[SHADER_TERRAIN].fragment_source;
  shader_sources[SHADER_TERRAIN].fragment_source = "#define MAX_BONE 10\nvoid helper() {}\n";
  built = shaders_init();
  shader_sources[SHADER_TERRAIN].fragment_source = saved_terrain;
  EXPECT_EQ(built, 0);
  EXPECT_EQ(live_objects(), 0);
}

TEST_F(ShaderProgramsTest, OnlyActualSlotChangesCount) {
  ASSERT_EQ(shaders_init(), 1);
  render_stats = {};
  shader_use(9);
  shader_use(SHADER_FIXED);
  EXPECT_EQ(render_stats.shader_changes, 0);
  shader_use(SHADER_NORM_LIT);
  shader_use(SHADER_NORM_LIT);
  EXPECT_EQ(render_stats.shader_changes, 1);
  EXPECT_EQ(current_program(), static_cast<GLint>(shader_handle(SHADER_NORM_LIT)));
  shader_use(-1);
  shader_use(SHADER_SLOT_COUNT);
  EXPECT_EQ(render_stats.shader_changes, 1);
  shader_use(SHADER_FIXED);
  EXPECT_EQ(render_stats.shader_changes, 2);
  EXPECT_EQ(current_program(), 0);
}

TEST_F(ShaderProgramsTest, EnvmatHoldsTheMatrixItselfInBothEnvironmentPrograms) {
  ASSERT_EQ(shaders_init(), 1);
  render_stats = {};
  // Rows of a rotation about y by 90 degrees: not symmetric, so a transposed load would show.
  const float m[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  shader_set_envmat(m);
  EXPECT_EQ(current_program(), 0);
  EXPECT_EQ(render_stats.shader_changes, 3);  // to slot 2, to slot 4, back to 0
  for (int32_t slot : {SHADER_ENV, SHADER_NORM_ENV}) {
    GLint location = qglGetUniformLocationARB(shader_handle(slot), "envmat");
    ASSERT_NE(location, -1);
    float columns[9] = {};
    qglGetUniformfvARB(shader_handle(slot), location, columns);
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column)
        EXPECT_FLOAT_EQ(columns[column * 3 + row], m[row * 3 + column]) << slot << " " << row << column;
  }
}

TEST_F(ShaderProgramsTest, BonesLoadIntoTheCurrentProgramAndCountZeroKeepsTheArrays) {
  ASSERT_EQ(shaders_init(), 1);
  const GLuint lit = shader_handle(SHADER_LIT);
  auto nbones = [&] {
    GLint n = -1;
    qglGetUniformivARB(lit, qglGetUniformLocationARB(lit, "nbones"), &n);
    return n;
  };
  auto centre = [&](const char* element) {
    float c[3] = {};
    qglGetUniformfvARB(lit, qglGetUniformLocationARB(lit, element), c);
    return c[0] + 10 * c[1] + 100 * c[2];
  };
  const float centres[6] = {1, 2, 3, 4, 5, 6};
  const float translations[6] = {0, 0, 0, 0, 0, 0};
  const float rotations[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 1};

  // With slot 0 current nothing is loaded anywhere.
  shader_set_bones(2, centres, translations, rotations);
  EXPECT_EQ(nbones(), 0);

  shader_use(SHADER_LIT);
  shader_set_bones(2, centres, translations, rotations);
  EXPECT_EQ(nbones(), 2);
  EXPECT_FLOAT_EQ(centre("bone_c[0]"), 321.0f);
  EXPECT_FLOAT_EQ(centre("bone_c[1]"), 654.0f);
  float r1[9] = {};
  qglGetUniformfvARB(lit, qglGetUniformLocationARB(lit, "bone_r[1]"), r1);
  for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(r1[k], rotations[9 + k]) << k;

  const float other[6] = {7, 7, 7, 7, 7, 7};
  shader_set_bones(0, other, other, nullptr);
  EXPECT_EQ(nbones(), 0);
  EXPECT_FLOAT_EQ(centre("bone_c[0]"), 321.0f);

  // The ground programs have no bone uniforms: nothing visible happens, and GL reports nothing.
  shader_use(SHADER_TERRAIN);
  shader_set_bones(2, centres, translations, rotations);
  shader_use(SHADER_TERRAIN_NORMALS);
  shader_set_bones(2, centres, translations, rotations);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  shader_use(SHADER_FIXED);
}

TEST_F(ShaderProgramsTest, NoBonesDrawThroughARigidTwinWithTheSameSamplersAndEnvmat) {
  ASSERT_EQ(shaders_init(), 1);
  const float m[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  shader_set_envmat(m);
  const float bone[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int32_t slot : {SHADER_LIT, SHADER_ENV, SHADER_NORM_LIT, SHADER_NORM_ENV, SHADER_NORM_SPEC_LIT}) {
    shader_use(slot);
    shader_set_bones(1, bone, bone, bone);
    EXPECT_EQ(current_program(), static_cast<GLint>(shader_handle(slot))) << slot;
    shader_set_bones(0, nullptr, nullptr, nullptr);
    const GLint twin = current_program();
    EXPECT_NE(twin, static_cast<GLint>(shader_handle(slot))) << slot;
    EXPECT_NE(twin, 0) << slot;
    EXPECT_EQ(qglGetUniformLocationARB(twin, "nbones"), -1) << slot << ": the twin does not skin";
    // What the skinning program was given, the twin has too.
    for (const char* sampler : {"nmap", "smap"}) {
      GLint own = qglGetUniformLocationARB(shader_handle(slot), sampler);
      GLint there = qglGetUniformLocationARB(twin, sampler);
      ASSERT_EQ(own == -1, there == -1) << slot << " " << sampler;
      if (own == -1) continue;
      GLint a = -1, b = -2;
      qglGetUniformivARB(shader_handle(slot), own, &a);
      qglGetUniformivARB(twin, there, &b);
      EXPECT_EQ(a, b) << slot << " " << sampler;
    }
    GLint envmat = qglGetUniformLocationARB(twin, "envmat");
    if (slot == SHADER_ENV || slot == SHADER_NORM_ENV) {
      ASSERT_NE(envmat, -1) << slot;
      float columns[9] = {};
      qglGetUniformfvARB(twin, envmat, columns);
      EXPECT_FLOAT_EQ(columns[2], m[6]) << slot;
      EXPECT_FLOAT_EQ(columns[6], m[2]) << slot;
    }
  }
  // Both programs of a slot go with shaders_delete_all.
  shader_use(SHADER_FIXED);
  shaders_delete_all();
  EXPECT_EQ(live_objects(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The lit slots draw far models through one far twin (skinning, and rigid without bones) while far lighting is on;
// the other slots keep their own programs, turning it off puts the slot's program back, and a far twin that fails
// to build leaves no program alive.
TEST_F(ShaderProgramsTest, FarLightingDrawsTheLitSlotsThroughTheirFarTwin) {
  ASSERT_EQ(shaders_init(), 1);
  const float bone[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  GLint far_skinning = 0, far_rigid = 0;
  for (int32_t slot : {SHADER_LIT, SHADER_NORM_LIT, SHADER_NORM_SPEC_LIT, SHADER_ENV}) {
    shader_use(slot);
    shader_far_lighting(1);
    shader_set_bones(1, bone, bone, bone);
    const GLint skinning = current_program();
    shader_set_bones(0, nullptr, nullptr, nullptr);
    const GLint rigid = current_program();
    shader_far_lighting(0);
    EXPECT_EQ(current_program(), slot == SHADER_ENV ? rigid : static_cast<GLint>(shader_handle(slot))) << slot;
    if (slot == SHADER_ENV) {
      EXPECT_EQ(skinning, static_cast<GLint>(shader_handle(slot)));
      continue;
    }
    EXPECT_NE(skinning, static_cast<GLint>(shader_handle(slot))) << slot;
    EXPECT_NE(rigid, skinning) << slot;
    EXPECT_EQ(qglGetUniformLocationARB(rigid, "nbones"), -1) << slot;
    if (!far_skinning) far_skinning = skinning, far_rigid = rigid;
    EXPECT_EQ(skinning, far_skinning) << slot << ": one far twin for the lit slots";
    EXPECT_EQ(rigid, far_rigid) << slot;
  }
  shader_use(SHADER_FIXED);
  shaders_delete_all();
  EXPECT_EQ(live_objects(), 0);

  const char* saved = far_lit_source.fragment_source;
  far_lit_source.fragment_source = "#define MAX_BONE 10\nvoid main() { this does not compile }\n";
  EXPECT_EQ(shaders_init(), 0);
  far_lit_source.fragment_source = saved;
  EXPECT_EQ(live_objects(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
