// Animated textures: reading "ANIM1" sequence files and swapping the pictures of running animations each frame.
#include "graphics/texture_anim.h"

#include <GL/gl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "graphics/image.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"
#include "platform/quav_log.h"

// Turns a sequence file into one heap block and a GL texture, then changes that texture's pixels
// as the race tick advances. Reading checks the step table and pictures completely, so the
// per-frame update can index them without tests. Starting and stopping only alter the pause flag
// and start tick; the picture itself changes at the next update. The texture cache decides
// lifetime: an animation is freed once its texture has no record there.
growable_array texture_animations;

namespace {

void show(const char* format, const char* text) {
  char line[1024];
  std::snprintf(line, sizeof line, format, text);
  show_message(line);
}

void show_frame_error(int32_t index) {
  char line[64];
  std::snprintf(line, sizeof line, "Error reading .seq frame %d", static_cast<int>(index));
  show_message(line);
}

// images_read is the number of leading pictures whose pixels are owned; later entries have not
// been filled in and must not be touched. The pictures and sequence share the animation's block,
// so one free covers them.
void anim_free(animated_texture* anim, int32_t images_read) {
  for (int32_t i = 0; i < images_read; ++i) std::free(anim->images[i].pixels);
  std::free(anim);
}

// Reads picture i of the sequence; 0 after its message (none when the token does not read at all).
int read_image(stream* s, int32_t index, anim_image* image) {
  char token[16];
  if (stream_scanf(s, "%15s", token) != 1) return 0;
  if (std::strcmp(token, "Q7") == 0) {
    image->depth = 4;
    if (delta_image_read(token, s, 4, &image->pixels, &image->width, &image->height)) return 1;
  } else if (std::strcmp(token, "PNG") == 0) {
    char line[1025];  // a line of up to 1024 characters
    // The token read stopped after "PNG", so this takes the rest of that line as the file name.
    if (!stream_gets(s, line, sizeof line)) {
      show_message("EOF while reading .seq");
      return 0;
    }
    char* name = line;
    while (*name && std::isspace(static_cast<unsigned char>(*name))) ++name;
    size_t length = std::strlen(name);
    while (length > 0 && std::isspace(static_cast<unsigned char>(name[length - 1]))) name[--length] = 0;
    char* info = nullptr;
    // Frames are found only as "@" data names without "..": a sequence reaches no file outside the data folders.
    if (name[0] != '@' || std::strstr(name, "..") ||
        !image_read_png(name, &image->pixels, &image->width, &image->height, &image->depth, &info)) {
      show("Can't read %.900s", name);
      return 0;
    }
    // A sequence keeps no information string, so the one handed back by the PNG reader is dropped.
    std::free(info);
    return 1;
  }
  // Reached by an unknown token and by a Q7 picture that failed to decode.
  show_frame_error(index);
  return 0;
}

animated_texture* anim_of(uint32_t texture) {
  for (int32_t i = 0; i < texture_animations.count; ++i) {
    animated_texture* anim = array_get<animated_texture*>(&texture_animations, i);
    if (anim->texture == texture) return anim;
  }
  return nullptr;
}

}  // namespace

// The stream is left open on every path, for the caller to close. Once the block exists, each
// refusal goes through anim_free with the count of pictures read so far.
uint32_t texture_anim_read(stream* s, int32_t flags) {
  int32_t length, image_count, frame_ticks, loop;
  if (stream_scanf(s, "%d %d %d %d", &length, &image_count, &frame_ticks, &loop) != 4) return 0;
  if (length <= 0 || image_count <= 0 || frame_ticks <= 0 || length > ANIM_MAX_LENGTH ||
      image_count > ANIM_MAX_IMAGES)
    return 0;
  // The pictures contain pointers and so come before the 32-bit steps; in this order each part
  // starts aligned without padding.
  const size_t bytes = sizeof(animated_texture) + sizeof(anim_image) * static_cast<size_t>(image_count) +
                       sizeof(int32_t) * static_cast<size_t>(length);
  auto* anim = static_cast<animated_texture*>(xmalloc(bytes));
  auto* images = reinterpret_cast<anim_image*>(anim + 1);
  auto* sequence = reinterpret_cast<int32_t*>(images + image_count);
  *anim = {0, length, 0, frame_ticks, loop, 0, 0, image_count, images, sequence};
  for (int32_t i = 0; i < length; ++i) {
    // With 3 pictures only 0, 1 and 2 pass. The update relies on this when it indexes the pictures
    // by step.
    if (stream_scanf(s, "%d ", &sequence[i]) != 1 || sequence[i] < 0 || sequence[i] >= image_count) {
      anim_free(anim, 0);
      return 0;
    }
  }
  int64_t pixel_bytes = 0;
  for (int32_t i = 0; i < image_count; ++i) {
    if (!read_image(s, i, &images[i])) {
      // Picture i failed, so only the i pictures before it are released.
      anim_free(anim, i);
      return 0;
    }
    pixel_bytes += texture_upload_bytes(images[i].width, images[i].height, images[i].depth);
    // Checked after each picture, so an oversized sequence stops early. This time picture i was
    // read and is owned, hence i + 1 below.
    if (pixel_bytes > ANIM_MAX_BYTES) {
      show_frame_error(i);
      anim_free(anim, i + 1);
      return 0;
    }
  }
  // Only once every picture has been read are they compared with the first.
  for (int32_t i = 1; i < image_count; ++i) {
    // The update overwrites the existing texture levels in place, which cannot change their size.
    if (images[i].width != images[0].width || images[i].height != images[0].height) {
      show_message("Width/height mismatch reading .seq");
      anim_free(anim, image_count);
      return 0;
    }
    if (images[i].depth != images[0].depth) {
      show_message("Depth mismatch reading .seq");
      anim_free(anim, image_count);
      return 0;
    }
  }
  // Must name the picture uploaded here, because the update skips the upload when the wanted
  // picture equals current.
  anim->current = sequence[0];
  const anim_image& first = images[anim->current];
  anim->texture = texture_upload(first.pixels, first.width, first.height, first.depth,
                                 flags & (TEXTURE_REPEAT_S | TEXTURE_REPEAT_T));
  if (!texture_animations.data) texture_animations = array_create(sizeof(animated_texture*));
  if (!array_append(&texture_animations, &anim)) {  // cannot animate it: the texture keeps its first picture
    // Copied out first, since anim_free releases the block that holds it.
    uint32_t texture = anim->texture;
    anim_free(anim, image_count);
    return texture;
  }
  return anim->texture;
}

void texture_anims_update(int32_t tick) {
  if (tick < 0) return;
  for (int32_t i = 0; i < texture_animations.count; ++i) {
    animated_texture* anim = array_get<animated_texture*>(&texture_animations, i);
    if (anim->paused) continue;
    // Computed in 64 bits so that distant ticks cannot overflow; a start tick still ahead counts
    // as step 0.
    int64_t elapsed = int64_t{tick} - anim->start_tick;
    int64_t step = (elapsed > 0 ? elapsed : 0) / anim->frame_ticks;
    // With length 4, frame_ticks 10 and 65 ticks elapsed, step is 6: looping shows step 2,
    // otherwise step 3 is held.
    step = anim->loop ? step % anim->length : (step < anim->length - 1 ? step : anim->length - 1);
    const int32_t image = anim->sequence[step];
    if (image == anim->current) continue;
    const anim_image& picture = anim->images[image];
    const GLenum format = picture.depth == 4 ? GL_RGBA : GL_RGB;
    glBindTexture(GL_TEXTURE_2D, anim->texture);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are packed without padding: an RGB row 2 pixels wide takes 6 bytes, where an alignment
    // of 4 would make GL advance 8. The earlier setting is restored after the last level.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t* level = picture.pixels;
    int32_t w = picture.width, h = picture.height;
    for (GLint n = 0;; ++n) {  // every level as the upload made them, down to 1 x 1
      glTexSubImage2D(GL_TEXTURE_2D, n, 0, 0, w, h, format, GL_UNSIGNED_BYTE, level);
      if (int64_t{w} * h <= 1) break;
      level += static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(picture.depth);
      w = mip_next_side(w);
      h = mip_next_side(h);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // The binding from before the call is not restored, so later drawing must bind its own
    // texture.
    glBindTexture(GL_TEXTURE_2D, 0);
    anim->current = image;
  }
}

void texture_anim_start(uint32_t texture, int32_t tick) {
  if (animated_texture* anim = anim_of(texture)) {
    anim->paused = 0;
    // Playback begins again at step 0, not at the step where it was stopped.
    anim->start_tick = tick;
  }
}

void texture_anim_stop(uint32_t texture) {
  if (animated_texture* anim = anim_of(texture)) anim->paused = 1;
}

void texture_anims_release_orphans() {
  // Runs backwards so that removing an entry does not disturb the indices still to be visited.
  for (int32_t i = texture_animations.count - 1; i >= 0; --i) {
    animated_texture* anim = array_get<animated_texture*>(&texture_animations, i);
    // This asks the cache, so the stale texture records must already have been removed.
    if (texture_name(anim->texture)) continue;
    if (verbose_level >= 1) {
      char line[64];
      std::snprintf(line, sizeof line, "deleting anim %d for tid %d", static_cast<int>(i),
                    static_cast<int>(anim->texture));
      show_message(line);
    }
    anim_free(anim, anim->image_count);
    array_remove(&texture_animations, i);
  }
}
