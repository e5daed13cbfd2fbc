// The model records: a model is a chain of mesh parts read from one ".qm" file, with its lower detail levels.
#pragma once
#include <cstdint>

// One part of a model, allocated as one block holding the record, all its arrays and its name.
struct mesh_part {
  char* name;               // the file name the part was read from (inside the block)
  mesh_part* next;          // next part of the same model, or null
  int32_t generation;       // model_generation at load or at the last cache hit (first part only)
  int32_t reflective;       // 1 when mode is exactly -1; on the first part, 1 when any part of the model is
  uint32_t display_list;    // GL list name; 0 when the part is drawn from its arrays each time
  int32_t vertex_count;     // >= 0
  int32_t triangle_count;   // >= 0
  int32_t bone_count;       // 0 for a rigid part, else the file's bone count, 1..MAX_BONE
  float red, green, blue;   // the part's colour: the specular colour of a lit part, the glow of a self-lit one
  float brightness;         // 1.0 for a part of mode 0 or more, else the file's value
  float mode;               // >= 0: lit, the specular exponent; -1: reflective (environment-mapped); -2: self-lit
  float* positions;         // 3 floats a vertex; skinned: the current (skinned) positions, then the bind pose
  float* normals;           // 3 floats a vertex, doubled in the same way when skinned
  float* tangents;          // 3 floats a vertex, doubled in the same way when skinned
  float* texcoords;         // 2 floats a vertex, v already flipped to 1 - v of the file
  float* bone_weights;      // 4 floats a vertex summing to 1, or null for a rigid part
  int32_t* bone_indices;    // 4 bone numbers 0..bone_count-1 a vertex, or null for a rigid part
  int32_t* triangles;       // 3 vertex indices 0..vertex_count-1 a triangle, counter-clockwise as in the file
  float lod_distance;       // detail levels only: the switch distance; 0 on a model itself
  mesh_part* next_lod;      // next detail level (first part only), ascending switch distance, or null
  // Added beside the stored fields:
  float* env_texcoords;     // reflective parts: 2 floats a vertex of environment coordinates computed on the
                            // processor for drawing without programs (kept apart from texcoords); else null
};

// A model is its first part; it carries the model-wide fields (name, generation, any-part-reflective flag, detail
// switch distance and the chain of detail levels, each a further model).
using model_record = mesh_part;
