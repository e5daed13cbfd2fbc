// Reading ".qm" model files (legacy, QM1 and QM2 with bone weights) into part chains, and the parts' tangents.
#pragma once
#include <cstdint>

#include "graphics/model.h"

struct stream;

// Counts above this are refused as damaged: no model of the game comes near it, and it keeps every size derived
// from a count (3 indices a triangle, 4 weights a vertex) inside 32 bits.
constexpr int32_t MODEL_MAX_COUNT = 1 << 24;

// Reads one model file into a chain of parts in file order, with tangents and, where they can be replayed,
// display lists. Null when the file cannot be opened, has an unknown version, or holds no readable part; a
// damaged file (negative or too large counts, a triangle index outside the part, too many bones) is refused with
// the message "Error reading '<name>'". A truncated last part is dropped; the parts before it stay.
// The chain's next_lod is null, its lod_distance 0 and its generation 0.
model_record* model_read_file(const char* name);

// The same over a stream open for reading; name is the file name kept in the parts. The stream stays open.
model_record* model_read_stream(stream* s, const char* name);

// Reads the next part of an open model stream for a file with bone_count bones (0 for rigid parts). Null at the
// end of the parts or on a read error; *damaged (when given) is then 1 when the part's data is inconsistent
// rather than cut off.
mesh_part* model_read_part(stream* s, const char* name, int32_t bone_count, int32_t* damaged);

// Computes the part's tangents from its positions and texture coordinates (and copies them to the bind pose of a
// skinned part).
void mesh_tangents(mesh_part* part);

// Compiles the part's display list from its vertex-array drawing when its arrays never change between draws:
// always while the programs are in use, otherwise only for rigid lit parts (mode 0 or more); never when
// gl_headless.
void mesh_compile_display_list(mesh_part* part);

// Frees one part: its display list and its block (not the parts after it).
void mesh_part_free(mesh_part* part);
