// Building the seven GLSL programs and the lit slots' far twin, selecting the current one, loading the uniforms.
#include "graphics/shader_programs.h"

#include "base/xmalloc.h"
#include "graphics/gl_ext.h"
#include "graphics/gl_probe.h"
#include "graphics/shader_sources.h"
#include "platform/quav_log.h"
#include "scene/scene_services.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

int32_t shaders_in_use = 0;

namespace {

struct program_slot {
  GLhandleARB program;          // 0 when none; always 0 for slot 0
  GLhandleARB vertex_shader;    // 0 when none
  GLhandleARB fragment_shader;  // 0 when none
  GLint nbones_location;        // -1 until looked up (and when the program has no such uniform)
  GLint bone_c_location;
  GLint bone_t_location;
  GLint bone_r_location;
  GLhandleARB rigid_program;        // the same program without the skinning stage (slots 1..5), or 0
  GLhandleARB rigid_vertex_shader;  // its vertex shader; it shares the fragment shader above
};

program_slot slots[SHADER_SLOT_COUNT];
// The far twin of the lit slots, with its own rigid twin (far.rigid_program); built and deleted with the slots.
program_slot far;
int32_t far_lighting = 0;  // 1 while the lit slots draw with the far twin
// The far twin sampling an array texture, rigid only (program, its vertex and fragment shaders); all 0 when the
// driver could not build it, which leaves the layers unused.
program_slot layers;
int32_t far_layers = 0;  // 1 while far lighting draws with `layers`
int32_t current_slot = 0;
GLhandleARB current_program = 0;  // the program GL uses: the current slot's, or its rigid twin
int32_t programs_built = 0;     // 1 from a successful shaders_init until everything is deleted

bool entry_points_present() {
  return qglCreateShaderObjectARB && qglShaderSourceARB && qglCompileShaderARB && qglGetObjectParameterivARB &&
         qglGetInfoLogARB && qglCreateProgramObjectARB && qglAttachObjectARB && qglLinkProgramARB &&
         qglUseProgramObjectARB && qglDetachObjectARB && qglDeleteObjectARB && qglGetUniformLocationARB &&
         qglUniform1iARB && qglUniform3fvARB && qglUniformMatrix3fvARB;
}

// Public calls act only while the programs are built and in use.
bool programs_usable() { return shaders_in_use && programs_built; }

void use_program(GLhandleARB program) {
  if (program == current_program) return;
  current_program = program;
  qglUseProgramObjectARB(program);
}

void select_slot(int32_t slot) {
  if (slot < 0 || slot >= SHADER_SLOT_COUNT || slot == current_slot) return;
  current_slot = slot;
  use_program(slots[slot].program);
  ++render_stats.shader_changes;
}

// Sets a sampler or matrix uniform alike in the current slot's program and its rigid twin.
void twin_uniform(const char* name, int unit, const float* matrix) {
  const program_slot& s = slots[current_slot];
  for (GLhandleARB program : {s.program, s.rigid_program}) {
    if (!program) continue;
    use_program(program);
    GLint location = qglGetUniformLocationARB(program, name);
    if (location == -1) continue;
    if (matrix) qglUniformMatrix3fvARB(location, 1, GL_FALSE, matrix);
    else qglUniform1iARB(location, unit);
  }
  use_program(s.program);
}

// Logs the object's info log, when it has one, under heading and name.
void log_info(GLhandleARB object, const char* heading, const char* name) {
  GLint length = 0;
  qglGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  if (length < 1) return;
  char* text = static_cast<char*>(xmalloc(static_cast<size_t>(length)));
  text[0] = 0;
  qglGetInfoLogARB(object, length, nullptr, text);
  text[length - 1] = 0;
  quav_log("%s for %s:\n%s\n", heading, name, text);
  std::free(text);
}

int compile(GLhandleARB shader, const char* source, const char* heading, const char* name) {
  qglShaderSourceARB(shader, 1, &source, nullptr);
  qglCompileShaderARB(shader);
  log_info(shader, heading, name);
  GLint status = 0;
  qglGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
  return status != 0;
}

void bind_sampler(int32_t slot, const char* sampler, int unit) {
  select_slot(slot);
  twin_uniform(sampler, unit, nullptr);
  select_slot(SHADER_FIXED);
}

bool lit_slot(int32_t slot) { return slot == SHADER_LIT || slot == SHADER_NORM_LIT || slot == SHADER_NORM_SPEC_LIT; }

// The rigid twin of a skinning program: its vertex source built with RIGID_ONLY defined, linked with its fragment
// shader. False on a failure; a twin that failed to link is left in s, to be deleted with the rest.
bool build_rigid_twin(program_slot& s, const char* vertex_source, const char* name) {
  static const char define[] = "#define RIGID_ONLY\n";
  const char* texts[2] = {define, vertex_source};
  GLhandleARB vertex = qglCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  qglShaderSourceARB(vertex, 2, texts, nullptr);
  qglCompileShaderARB(vertex);
  log_info(vertex, "vertex shader status", name);
  GLint status = 0;
  qglGetObjectParameterivARB(vertex, GL_OBJECT_COMPILE_STATUS_ARB, &status);
  if (!status) {
    qglDeleteObjectARB(vertex);
    return false;
  }
  GLhandleARB program = qglCreateProgramObjectARB();
  qglAttachObjectARB(program, vertex);
  qglAttachObjectARB(program, s.fragment_shader);
  qglLinkProgramARB(program);
  log_info(program, "link status", name);
  qglGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
  s.rigid_program = program;
  s.rigid_vertex_shader = vertex;
  return status != 0;
}

// The layered far program, built apart: its failure only leaves it out. Every object is deleted on a failure.
void build_layers_program() {
  layers = {0, 0, 0, -1, -1, -1, -1, 0, 0};
  static const char define[] = "#define RIGID_ONLY\n";
  const char* vertex_texts[2] = {define, far_layers_source.vertex_source};
  GLhandleARB vertex = qglCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  GLhandleARB fragment = qglCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  qglShaderSourceARB(vertex, 2, vertex_texts, nullptr);
  qglCompileShaderARB(vertex);
  log_info(vertex, "vertex shader status", far_layers_source.name);
  GLint vertex_ok = 0, link_ok = 0;
  qglGetObjectParameterivARB(vertex, GL_OBJECT_COMPILE_STATUS_ARB, &vertex_ok);
  const bool fragment_ok = compile(fragment, far_layers_source.fragment_source, "fragment shader status",
                                   far_layers_source.name);
  GLhandleARB program = 0;
  if (vertex_ok && fragment_ok) {
    program = qglCreateProgramObjectARB();
    qglAttachObjectARB(program, vertex);
    qglAttachObjectARB(program, fragment);
    qglLinkProgramARB(program);
    log_info(program, "link status", far_layers_source.name);
    qglGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &link_ok);
  }
  if (link_ok) {
    layers.program = program, layers.vertex_shader = vertex, layers.fragment_shader = fragment;
    return;
  }
  if (program) {
    qglDetachObjectARB(program, vertex);
    qglDetachObjectARB(program, fragment);
    qglDeleteObjectARB(program);
  }
  qglDeleteObjectARB(vertex);
  qglDeleteObjectARB(fragment);
}

}  // namespace

int shaders_init() {
  if (!gl_caps.has_fragment_shader || !gl_caps.has_vertex_shader || !entry_points_present()) return 0;
  for (program_slot& s : slots) s = {0, 0, 0, -1, -1, -1, -1, 0, 0};
  far = {0, 0, 0, -1, -1, -1, -1, 0, 0};
  programs_built = 0;
  for (int32_t slot = 1; slot < SHADER_SLOT_COUNT; ++slot) {
    const shader_source& source = shader_sources[slot];
    uint32_t program = 0, vertex = 0, fragment = 0;
    int built = shader_build(&program, &vertex, &fragment, source.vertex_source, source.fragment_source, source.name);
    if (!built) return 0;
    slots[slot].program = program;
    slots[slot].vertex_shader = vertex;
    slots[slot].fragment_shader = fragment;
    if (std::strstr(source.vertex_source, "RIGID_ONLY") &&
        !build_rigid_twin(slots[slot], source.vertex_source, source.name)) {
      shaders_delete_all();
      return 0;
    }
  }
  uint32_t program = 0, vertex = 0, fragment = 0;
  if (!shader_build(&program, &vertex, &fragment, far_lit_source.vertex_source, far_lit_source.fragment_source,
                    far_lit_source.name))
    return 0;
  far.program = program, far.vertex_shader = vertex, far.fragment_shader = fragment;
  if (!build_rigid_twin(far, far_lit_source.vertex_source, far_lit_source.name)) {
    shaders_delete_all();
    return 0;
  }
  bind_sampler(SHADER_NORM_LIT, "nmap", 1);
  bind_sampler(SHADER_NORM_ENV, "nmap", 1);
  bind_sampler(SHADER_NORM_SPEC_LIT, "nmap", 1);
  bind_sampler(SHADER_NORM_SPEC_LIT, "smap", 2);
  bind_sampler(SHADER_TERRAIN_NORMALS, "base", 1);
  bind_sampler(SHADER_TERRAIN, "nmap", 1);
  bind_sampler(SHADER_TERRAIN, "smap", 2);
  build_layers_program();
  programs_built = 1;
  return 1;
}

int shader_build(uint32_t* program, uint32_t* vertex_shader, uint32_t* fragment_shader, const char* vertex_source,
                 const char* fragment_source, const char* name) {
  if (!entry_points_present() || !vertex_source || !fragment_source) {
    shaders_delete_all();
    *program = *vertex_shader = *fragment_shader = 0;
    return 0;
  }
  *program = 0;
  *vertex_shader = qglCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  *fragment_shader = qglCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  // Until the program is complete its objects are deleted with the rest, through these handles.
  GLhandleARB pending[3] = {*vertex_shader, *fragment_shader, 0};
  bool ok = compile(pending[0], vertex_source, "vertex shader status", name) &&
            compile(pending[1], fragment_source, "fragment shader status", name);
  if (ok) {
    pending[2] = qglCreateProgramObjectARB();
    *program = pending[2];
    qglAttachObjectARB(pending[2], pending[0]);
    qglAttachObjectARB(pending[2], pending[1]);
    qglLinkProgramARB(pending[2]);
    log_info(pending[2], "link status", name);
    GLint status = 0;
    qglGetObjectParameterivARB(pending[2], GL_OBJECT_LINK_STATUS_ARB, &status);
    ok = status != 0;
  }
  if (ok) return 1;

  shaders_delete_all();
  if (pending[2]) {
    qglDetachObjectARB(pending[2], pending[0]);
    qglDetachObjectARB(pending[2], pending[1]);
    qglDeleteObjectARB(pending[2]);
  }
  if (pending[0]) qglDeleteObjectARB(pending[0]);
  if (pending[1]) qglDeleteObjectARB(pending[1]);
  *program = *vertex_shader = *fragment_shader = 0;
  return 0;
}

void shaders_delete_all() {
  if (current_program && qglUseProgramObjectARB) qglUseProgramObjectARB(0);
  current_slot = SHADER_FIXED;
  current_program = 0;
  if (qglDeleteObjectARB && qglDetachObjectARB) {
    auto delete_objects = [](program_slot& s) {
      if (s.rigid_program) {
        if (s.rigid_vertex_shader) qglDetachObjectARB(s.rigid_program, s.rigid_vertex_shader);
        if (s.fragment_shader) qglDetachObjectARB(s.rigid_program, s.fragment_shader);
        qglDeleteObjectARB(s.rigid_program);
      }
      if (s.rigid_vertex_shader) qglDeleteObjectARB(s.rigid_vertex_shader);
      if (s.program) {
        if (s.vertex_shader) qglDetachObjectARB(s.program, s.vertex_shader);
        if (s.fragment_shader) qglDetachObjectARB(s.program, s.fragment_shader);
      }
      if (s.vertex_shader) qglDeleteObjectARB(s.vertex_shader);
      if (s.fragment_shader) qglDeleteObjectARB(s.fragment_shader);
      if (s.program) qglDeleteObjectARB(s.program);
    };
    for (program_slot& s : slots) delete_objects(s);
    delete_objects(far);
    delete_objects(layers);
  }
  for (program_slot& s : slots) s = {0, 0, 0, -1, -1, -1, -1, 0, 0};
  far = {0, 0, 0, -1, -1, -1, -1, 0, 0};
  layers = {0, 0, 0, -1, -1, -1, -1, 0, 0};
  far_layers = 0;
  programs_built = 0;
}

void shader_far_lighting(int32_t on) {
  far_lighting = on ? 1 : 0;
  if (!on && programs_usable() && lit_slot(current_slot)) use_program(slots[current_slot].program);
}

int32_t shader_far_layers(int32_t on) {
  if (on && !(programs_usable() && layers.program)) return 0;
  far_layers = on ? 1 : 0;
  return 1;
}

int32_t shader_far_layers_available() { return programs_usable() && layers.program ? 1 : 0; }

void shader_use(int32_t slot) {
  if (!programs_usable()) return;
  select_slot(slot);
}

void shader_set_envmat(const float* m) {
  if (!programs_usable()) return;
  float columns[9];
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) columns[column * 3 + row] = m[row * 3 + column];
  select_slot(SHADER_ENV);
  twin_uniform("envmat", 0, columns);
  select_slot(SHADER_NORM_ENV);
  twin_uniform("envmat", 0, columns);
  select_slot(SHADER_FIXED);
}

void shader_set_bones(int32_t count, const float* centres, const float* translations, const float* rotations) {
  if (!programs_usable() || current_slot < 1 || current_slot >= SHADER_SLOT_COUNT) return;
  const bool far_slot = far_lighting && lit_slot(current_slot);
  program_slot& s = far_slot && far_layers && layers.program ? layers
                    : far_slot && far.program              ? far
                                                           : slots[current_slot];
  use_program(s.program);  // the bone uniforms live in the skinning program
  if (s.nbones_location == -1) {
    s.nbones_location = qglGetUniformLocationARB(s.program, "nbones");
    s.bone_c_location = qglGetUniformLocationARB(s.program, "bone_c");
    s.bone_t_location = qglGetUniformLocationARB(s.program, "bone_t");
    s.bone_r_location = qglGetUniformLocationARB(s.program, "bone_r");
  }
  if (count < 0) count = 0;
  if (count > MAX_BONE) count = MAX_BONE;
  qglUniform1iARB(s.nbones_location, count);
  if (count < 1) {
    if (s.rigid_program) use_program(s.rigid_program);
    return;
  }
  qglUniform3fvARB(s.bone_c_location, count, centres);
  qglUniform3fvARB(s.bone_t_location, count, translations);
  qglUniformMatrix3fvARB(s.bone_r_location, count, GL_FALSE, rotations);
}

uint32_t shader_handle(int32_t slot) {
  if (slot < 1 || slot >= SHADER_SLOT_COUNT) return 0;
  return slots[slot].program;
}
