// Companion maps of a texture: its normal map and specular map for the GLSL programs.
#pragma once
#include "graphics/texture_cache.h"

// The normal map of a texture: the first name, then the fallback name, each with its extension (from its last
// ".") replaced by "_norm.seq", "_norm.png" and "_norm.ppm" in turn; names without "." (or null) are skipped.
// 0 when none loads, and always 0 while the programs are not in use (nothing is looked up).
texture_id normal_map_load(const char* first_name, const char* fallback_name);

// The same with "_spec.seq", "_spec.png" and "_spec.ppm".
texture_id specular_map_load(const char* first_name, const char* fallback_name);
