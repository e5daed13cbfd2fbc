// Skin variants: the model a skin texture asks for, named by the skin's variant word.
#pragma once
#include "graphics/model.h"

// The variant model name for a skin: the model name without its extension, then the skin file name's text from
// its first "-" up to (not including) its second "-", then extension. A new xmalloc'd string, or null when the
// model name has no extension (none, or its last "." lies in a folder name) or the skin's file name (after its
// last "/") has fewer than two "-".
char* skin_variant_name(const char* model_name, const char* skin_name, const char* extension);

// The model to draw with a skin: its variant when the skin names one (tried as named, then in the skin's folder),
// never falling back to the plain model; otherwise the model itself. Null when it cannot be loaded, after a
// warning when warn is set. The model stays owned by the model cache.
model_record* skin_model_load(const char* model_name, const char* skin_name, int warn);
