// Numbered screenshots: the numbers in use, reading the frame buffer and writing the PNG.
#include "scene/screenshot.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_index.h"
#include "base/message_line.h"
#include "graphics/image.h"
#include "shell/shell_services.h"

// Saves the frame buffer under the next unused number. The first save scans the file list for the
// highest number taken; later ones count on from screenshot_next, which moves only after a
// successful write.
int32_t screenshot_next = 0;

int32_t screenshot_highest_number(const char* const* names) {
  int32_t highest = 0;
  for (; names && *names; ++names) {
    unsigned n = 0;
    // The number ends at the first non-digit, so "screenshot007.png" counts as 7.
    if (std::strncmp(*names, "screenshot", 10) != 0 || std::sscanf(*names, "screenshot%u", &n) != 1) continue;
    if (n < 999999u && int32_t(n) > highest) highest = int32_t(n);
  }
  return highest;
}

int screenshot_save() {
  if (screenshot_next <= 0) screenshot_next = screenshot_highest_number(file_list()) + 1;
  char file[32], message[96];
  std::snprintf(file, sizeof file, "screenshot%03d.png", screenshot_next);
  const int32_t w = frame_width, h = frame_height;
  uint8_t* pixels = w > 0 && h > 0 ? static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 3)) : nullptr;
  int written = 0;
  if (pixels) {
    // Rows in the buffer are exactly w * 3 bytes. With OpenGL's default alignment of 4, a width of
    // 5 would take 16 bytes a row instead of 15 and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    char name[40];
    std::snprintf(name, sizeof name, "@%s", file);
    written = png_write_rgb(name, pixels, w, h);
    std::free(pixels);
  }
  if (written) {
    std::snprintf(message, sizeof message, "Saved \"%s\"", file);
    ++screenshot_next;
  } else {
    std::snprintf(message, sizeof message, "Couldn't save \"%s\"", file);
  }
  show_message(message);
  return written;
}
