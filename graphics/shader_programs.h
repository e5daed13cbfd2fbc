// The seven GLSL programs: building them once, selecting the current one, and loading the environment and bone uniforms.
#pragma once
#include <cstdint>

// Bones a skinned model part may have; the bone uniform arrays of the programs hold this many.
constexpr int32_t MAX_BONE = 10;

// Program slots; slot 0 is the fixed-function pipeline. The quoted names head the build log lines.
enum shader_slot : int32_t {
  SHADER_FIXED = 0,
  SHADER_LIT = 1,              // "lit"
  SHADER_ENV = 2,              // "env"
  SHADER_NORM_LIT = 3,         // "norm_lit"
  SHADER_NORM_ENV = 4,         // "norm_env"
  SHADER_NORM_SPEC_LIT = 5,    // "norm_spec_lit"
  SHADER_TERRAIN_NORMALS = 6,  // "terrain_normals"
  SHADER_TERRAIN = 7,          // "terrain"
  SHADER_SLOT_COUNT = 8
};

// Builds programs 1 to 7 and binds their samplers; 1 when all were built, else 0 with every program deleted.
// Needs the probe's shader entry points; 0 without both shader extensions.
int shaders_init();

// Builds one program from its two sources, logging each info log under name. 1 on success; on failure every
// program of every slot is deleted, all handles are zeroed, and the result is 0.
int shader_build(uint32_t* program, uint32_t* vertex_shader, uint32_t* fragment_shader, const char* vertex_source,
                 const char* fragment_source, const char* name);

// Makes slot 0..7 current, counting each actual change in render_stats. Slots above 7, the current slot, and every
// call while the programs are not in use (shaders_in_use) change nothing.
void shader_use(int32_t slot);

// Loads the rotation m (nine floats, row by row) as "envmat" of slots 2 and 4 and their rigid twins, so the uniform
// equals m; leaves slot 0 current. Nothing while the programs are not in use.
void shader_set_envmat(const float* m);

// Loads the bone uniforms of the current program (slots 1..7; nothing for slot 0 or while not in use). count is
// clamped to 0..MAX_BONE; centres and translations hold count vectors of three floats, rotations count 3x3
// matrices in GL's column order. With count 0 only "nbones" is set, and the slot's rigid twin (the program without
// its skinning stage, slots 1..5) draws until the next bones are loaded or the slot changes.
void shader_set_bones(int32_t count, const float* centres, const float* translations, const float* rotations);

// While on (not 0), slots 1, 3 and 5 draw with their far twin: the light worked out at the vertices, without the
// normal and specular maps, for models seen from so far that their facets are a few pixels across (with its own
// rigid twin likewise). Takes effect at the next shader_set_bones; turning it off puts the slot's program back.
void shader_far_lighting(int32_t on);

// While on (not 0) as well as far lighting, the far twin samples an array texture on unit 0 instead, at the layer
// given in the third texture coordinate; rigid only, for parts posed on the processor (load no bones). Takes
// effect at the next shader_set_bones. Turning it on gives 0 and changes nothing when that program could not be
// built (or the programs are not in use); else 1.
int32_t shader_far_layers(int32_t on);
int32_t shader_far_layers_available();  // 1 when shader_far_layers(1) would take

// Deletes every program and shader object and zeroes the handles.
void shaders_delete_all();

// The program handle of slot 1..7, else 0.
uint32_t shader_handle(int32_t slot);

extern int32_t shaders_in_use;  // 1 when the GLSL programs are built and used
