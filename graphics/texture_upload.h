// Turning pixel chains into OpenGL textures: the upload, the texture memory count, reduction and power-of-two
// resampling, and the number-plate texture.
#pragma once
#include <cstdint>

// Bits of the texture flags.
constexpr int32_t TEXTURE_REPEAT_S = 1;     // repeat horizontally, else clamp to the edge
constexpr int32_t TEXTURE_REPEAT_T = 2;     // repeat vertically
constexpr int32_t TEXTURE_COMPRESS = 4;     // let the driver store it compressed (drivers past version 1.x only)
constexpr int32_t TEXTURE_LEVEL0_ONLY = 8;  // upload level 0 alone, no mip levels

// Reduction never drops a level whose sides are both at most this.
constexpr int32_t TEXTURE_REDUCTION_FLOOR = 128;

// Bytes the uploads have added since race start last set it to 0 on a track change: width x height x depth per
// level, or the driver's compressed size of a compressed level. Cached textures reused by a later track add
// their bytes again; a bike's teardown takes back its number plate's.
extern int64_t texture_memory_bytes;

// Uploads a pixel chain of depth 3 (RGB) or 4 (RGBA) bytes a pixel (level 0 alone with TEXTURE_LEVEL0_ONLY) into a
// new texture and returns its GL name. The caller keeps the pixels. Needs a current GL context and gl_probe run,
// unless gl_headless (then a name of its own, never reaching GL).
uint32_t texture_upload(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t flags);
// What an upload of that size and those flags gives when gl_headless: a name of its own, never 0, and the bytes an
// uncompressed upload would have added to texture_memory_bytes; for pictures nothing would draw, so that a loader
// need not build their pixels.
uint32_t texture_headless_name(int32_t width, int32_t height, int32_t depth, int32_t flags);
uint32_t texture_upload_plain(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth);  // flags 0
uint32_t texture_upload_nomip(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth);  // level 0 only

// What an uncompressed upload of a full chain with that level 0 adds to texture_memory_bytes.
int64_t texture_upload_bytes(int32_t width, int32_t height, int32_t depth);

// The border colour of an RGB texture: the commonest of the level-0 edge pixels in 8 x 8 x 8 bins, each channel
// bin / 7, alpha 0. (Textures with alpha get a border of (0, 0, 0, 0).)
void texture_border_colour(const uint8_t* rgb, int32_t width, int32_t height, float colour[4]);

// Drops up to reduction largest levels (never one whose sides are both at most 128) and resamples a level 0 whose
// sides are not powers of two to the next powers of two, nearest pixel, with new smaller levels. Takes the chain
// and returns it unchanged or returns a new one after freeing it; width and height follow the new level 0.
uint8_t* image_prepare_levels(uint8_t* pixels, int32_t* width, int32_t* height, int32_t depth, int32_t reduction);

// The same preparation on a copy where needed, then texture_upload. The caller keeps its pixels.
uint32_t texture_create(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t reduction,
                        int32_t flags);

// A new power-of-two chain whose level 0 samples the given level 0 at the nearest pixel; its smaller levels built.
uint8_t* image_resample_pow2(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t* new_width,
                             int32_t* new_height);

// The number plate: text in the number digits on a width x height RGBA texture, the digits in the foreground
// colour on the background colour (three bytes each, red, green, blue), with a transparent one-pixel frame on
// every level. It adds texture_upload_bytes(width, height, 4) to texture_memory_bytes.
uint32_t texture_from_mask(const char* text, int32_t width, int32_t height, const uint8_t background[3],
                           const uint8_t foreground[3]);
