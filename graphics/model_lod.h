// Detail levels: the "_lod<N>" files of a model, their order, and the level drawn at a distance.
#pragma once
#include "graphics/model.h"

// Reads every "_lod<N>" file of the file index that belongs to the model named name (an "@" name) and hangs each
// level that reads off the model at switch distance 2^N. Levels that fail to read are skipped.
void model_load_detail_levels(model_record* model, const char* name);

// Inserts level into the model's chain before the first level whose switch distance is at least its own.
void model_insert_detail_level(model_record* model, model_record* level);

// The level to draw for a model at position, by its distance from the scene camera scaled by lod_scale, with
// switch distances shortened by lod_bias: the last level whose (distance - bias) is not above the scaled distance.
model_record* model_detail_level(model_record* model, const float* position);

// Levels switched in from this far on (feet) are lit at their vertices with the programs (shader_far_lighting):
// their facets are a few pixels across there, a light worked out per pixel no better.
constexpr float VERTEX_LIGHTING_DISTANCE = 32.0f;

// The detail settings: model detail distances are multiplied by lod_scale and shortened by lod_bias (defaults 1 and
// 0, from "Model Geometric Detail" 50); model_detail is that slider, 0..100, at 10 or less far statues go.
extern float lod_scale;
extern float lod_bias;
extern float model_detail;
