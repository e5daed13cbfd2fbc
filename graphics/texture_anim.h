// Animated textures: "ANIM1" sequences of same-sized pictures, stepped by the race tick.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"

struct stream;

// Limits of a sequence file; larger ones are refused.
constexpr int32_t ANIM_MAX_LENGTH = 65536;                   // sequence steps
constexpr int32_t ANIM_MAX_IMAGES = 1024;                    // pictures
constexpr int64_t ANIM_MAX_BYTES = int64_t{512} << 20;       // pixel bytes of all pictures together

struct anim_image {
  int32_t width;    // level 0; the same for every picture of a sequence
  int32_t height;
  int32_t depth;    // 3 or 4; the same for every picture
  uint8_t* pixels;  // mip chain (owned)
};

// One "ANIM1" sequence, allocated in one block with its pictures and its sequence behind it.
struct animated_texture {
  uint32_t texture;      // the GL texture showing the current picture
  int32_t length;        // sequence steps L, 1..ANIM_MAX_LENGTH
  int32_t current;       // index of the picture the texture holds, 0..image_count-1
  int32_t frame_ticks;   // ticks per sequence step, > 0
  int32_t loop;          // non-zero: start over after the last step; else hold it
  int32_t start_tick;    // tick of sequence step 0; 0 at load
  int32_t paused;        // non-zero: the picture stays; 0 at load
  int32_t image_count;   // pictures N, 1..ANIM_MAX_IMAGES
  anim_image* images;    // N pictures
  int32_t* sequence;     // L picture indices, each 0..N-1
};

extern growable_array texture_animations;  // of animated_texture*; empty until the first texture load

// Reads the rest of an "ANIM1" file after its token, uploads its first step with the repeat flags only and adds
// the animation to the list. The texture name, or 0 (nothing kept) when the file is refused.
uint32_t texture_anim_read(stream* s, int32_t flags);

// Per frame with the race tick: every running animation shows the picture of its current step.
void texture_anims_update(int32_t tick);
void texture_anim_start(uint32_t texture, int32_t tick);  // unpause and restart at tick; other ids are ignored
void texture_anim_stop(uint32_t texture);                 // pause; other ids are ignored

// Frees the animations whose texture no longer has a texture record (part of textures_release_stale).
void texture_anims_release_orphans();
