// The texture upload: wrapping and filters, the border colour, every level of the chain, and the memory count.
#include "graphics/texture_upload.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

#include "graphics/gl_probe.h"
#include "graphics/mip_chain.h"
#include "platform/quav_check.h"

// Copies a packed chain of RGB or RGBA levels into a new GL texture and adds the bytes of what it
// stores to one running total. texture_upload is the full path; the plain and nomip entry points
// only fix its flags. With gl_headless set it branches off before any GL call and keeps the count
// from the sizes alone. The GL path sets wrapping, filters and border first, then walks the chain
// from the largest level down, and leaves texture 0 bound.
int64_t texture_memory_bytes = 0;

int64_t texture_upload_bytes(int32_t width, int32_t height, int32_t depth) {
  return mip_chain_pixels(width, height) * depth;
}

void texture_border_colour(const uint8_t* rgb, int32_t width, int32_t height, float colour[4]) {
  QUAV_CHECK(rgb != nullptr && width > 0 && height > 0);
  int32_t bins[8][8][8] = {};  // [blue][green][red]
  auto count = [&](int32_t x, int32_t y) {
    const uint8_t* p = rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    // Integer division keeps bin 7 for the value 255 alone: 254 * 7 / 255 is 6, and 36 still falls
    // in bin 0 while 37 reaches bin 1.
    ++bins[p[2] * 7 / 255][p[1] * 7 / 255][p[0] * 7 / 255];
  };
  for (int32_t x = 0; x < width; ++x) {
    count(x, 0);
    count(x, height - 1);
  }
  // The corners belong to a row and a column, so they count twice; a picture one pixel high has
  // its whole row counted twice by the loop above.
  for (int32_t y = 0; y < height; ++y) {
    count(0, y);
    count(width - 1, y);
  }
  // Starting at -1 with a strict comparison settles ties for the first bin met: lowest blue, then
  // green, then red. An edge half black and half white gives black.
  int32_t best = -1, best_r = 0, best_g = 0, best_b = 0;
  for (int32_t b = 0; b < 8; ++b)
    for (int32_t g = 0; g < 8; ++g)
      for (int32_t r = 0; r < 8; ++r)
        if (bins[b][g][r] > best) {
          best = bins[b][g][r];
          best_r = r, best_g = g, best_b = b;
        }
  colour[0] = static_cast<float>(best_r) / 7.0f;
  colour[1] = static_cast<float>(best_g) / 7.0f;
  colour[2] = static_cast<float>(best_b) / 7.0f;
  colour[3] = 0.0f;
}

uint32_t texture_headless_name(int32_t width, int32_t height, int32_t depth, int32_t flags) {
  static uint32_t headless_names = 0;
  // Widening width first makes the whole product 64-bit.
  texture_memory_bytes += (flags & TEXTURE_LEVEL0_ONLY) ? int64_t{width} * height * depth
                                                        : texture_upload_bytes(width, height, depth);
  return ++headless_names;
}

uint32_t texture_upload(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t flags) {
  QUAV_CHECK(pixels != nullptr && width > 0 && height > 0 && (depth == 3 || depth == 4));
  if (gl_headless) return texture_headless_name(width, height, depth, flags);
  const bool compress = (flags & TEXTURE_COMPRESS) && gl_caps.version_major > 1;
  const GLenum format = depth == 4 ? GL_RGBA : GL_RGB;
  const GLint internal = compress ? (depth == 4 ? GL_COMPRESSED_RGBA_ARB : GL_COMPRESSED_RGB_ARB)
                                  : static_cast<GLint>(format);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);

  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & TEXTURE_REPEAT_S) ? GL_REPEAT : GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & TEXTURE_REPEAT_T) ? GL_REPEAT : GL_CLAMP);
  // Empties the error flags, so that the glGetError below tells only of the two edge-clamp calls.
  // The bound of 64 ends the loop if errors keep coming.
  for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
  }
  // A driver that refuses GL_CLAMP_TO_EDGE leaves the GL_CLAMP set above in force.
  if (!(flags & TEXTURE_REPEAT_S)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  if (!(flags & TEXTURE_REPEAT_T)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const bool no_edge_clamp = glGetError() != GL_NO_ERROR;
  const bool level0_only = flags & TEXTURE_LEVEL0_ONLY;
  // Under plain GL_CLAMP, linear filtering can mix the border colour into the edges, so
  // minification falls back to nearest. A texture with level 0 alone needs a filter without
  // mipmaps, or GL treats it as incomplete.
  GLint min_filter = no_edge_clamp ? (level0_only ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                   : (level0_only ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

  float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (depth == 3) texture_border_colour(pixels, width, height, border);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);

  GLint alignment = 4;
  // The alignment is global GL state, so it is saved here and put back after the loop. At 4, an
  // RGB row 5 pixels wide would be read as 16 bytes instead of 15.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // chain rows are packed
  const uint8_t* level = pixels;
  for (GLint n = 0;; ++n) {
    glTexImage2D(GL_TEXTURE_2D, n, internal, width, height, 0, format, GL_UNSIGNED_BYTE, level);
    GLint compressed = GL_FALSE;  // a driver may keep a generic compressed format uncompressed
    if (compress) glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_COMPRESSED_ARB, &compressed);
    if (compressed) {
      GLint size = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
      texture_memory_bytes += size;
    } else {
      texture_memory_bytes += int64_t{width} * height * depth;
    }
    if (level0_only || int64_t{width} * height <= 1) break;
    // The step uses the sides of the level just uploaded, so it must come before they shrink.
    level += static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth);
    width = mip_next_side(width);
    height = mip_next_side(height);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

uint32_t texture_upload_plain(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth) {
  return texture_upload(pixels, width, height, depth, 0);
}

uint32_t texture_upload_nomip(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth) {
  return texture_upload(pixels, width, height, depth, TEXTURE_LEVEL0_ONLY);
}
