// The far riders' colour pictures copied into the layers of one array texture, so that the far parts of many
// riders draw together whatever their pictures.
#pragma once
#include <cstdint>

struct bike_record;

// Texels on a side of a layer: a picture is taken in from its level of this size, with its smaller levels.
constexpr int32_t RIDER_LAYER_SIDE = 128;
// Layers the array holds at most; pictures beyond them keep drawing on their own.
constexpr int32_t RIDER_LAYERS_MAX = 256;

// Takes in the colour pictures of the riders' bikes (bike, clothes, helmet, number plate) that are not yet in the
// array, rebuilding it when it has no room or the textures changed generation. Only with the programs in use, the
// array-texture extension and the layered far program; else nothing is kept and every lookup gives -1.
void rider_layers_prepare(bike_record* const* bikes, int32_t count);

// The layer holding texture as the bike shows it (its number plate is told apart by the number on it), or -1:
// none, or the picture could not be taken in (not square, smaller than a layer, repeating, animated, too many).
// alpha (when not null) tells whether the picture has an alpha channel.
int32_t rider_layer_of(const bike_record* bike, uint32_t texture, bool* alpha);

// The array texture (GL_TEXTURE_2D_ARRAY), 0 while there is none.
uint32_t rider_layers_texture();

// Forgets the array and deletes it (before the GL context goes).
void rider_layers_forget();
