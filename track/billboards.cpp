// Billboards: creation with the colour prefix, the "billboards" reader and its writer.
#include "track/billboards.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/array.h"
#include "base/intern.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "graphics/texture_cache.h"
#include "terrain/finite_values.h"
#include "terrain/track_names.h"
#include "track/object_ground.h"
#include "track/track_files.h"

// Keeps the billboards as records in one table, with two 32-bit words for each in a second table
// that grows beside it. The reader hands each parsed entry to billboard_add, which splits colour
// from picture name, loads the texture and puts the foot point on the ground; saving joins colour
// and name again. The ground is sampled only at that moment, so the terrain has to be loaded
// before the billboards are read.
growable_array billboard_table = {};
growable_array billboard_side_table = {};
int32_t first_editable_billboard = 0;

namespace {

// 1 when name is "#" six hex digits "#" followed by more: a colour prefix.
int has_colour_prefix(const char* name) {
  // The length is tested first, so that index 7 lies inside the string.
  if (std::strlen(name) <= 7 || name[0] != '#' || name[7] != '#') return 0;
  for (int i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return 0;
  return 1;
}

}  // namespace

void billboards_create() {
  billboard_table = array_create(sizeof(billboard));
  billboard_side_table = array_create(sizeof(uint32_t));
  first_editable_billboard = 0;
}

void billboards_free() {
  array_free(&billboard_table);
  array_free(&billboard_side_table);
  first_editable_billboard = 0;
}

int32_t billboard_add(float x, float height_offset, float z, float size, float aspect, const char* picture) {
  if (!billboard_table.data) billboards_create();
  billboard b = {};
  b.colour[0] = b.colour[1] = b.colour[2] = b.colour[3] = 255;
  if (picture) {
    if (has_colour_prefix(picture)) {
      // "#ff8000#" reads as 0xff8000, because %x stops at the second "#": red 255, green 128, blue
      // 0.
      unsigned int v = 0;
      std::sscanf(picture, "#%x#", &v);
      b.colour[0] = uint8_t(v >> 16);
      b.colour[1] = uint8_t(v >> 8);
      b.colour[2] = uint8_t(v);
      picture += 8;
    }
    b.texture = texture_load(picture);
    b.picture_name = intern_string(picture);
  }
  b.x = x;
  b.z = z;
  b.y = track_ground_height(x, z) + height_offset;
  b.size = size;
  b.height_offset = height_offset;
  b.aspect = aspect;
  uint32_t zero = 0;
  array_append(&billboard_side_table, &zero);
  array_append(&billboard_side_table, &zero);
  array_append(&billboard_table, &b);
  return billboard_table.count - 1;
}

void billboards_read(stream* s) {
  float x, offset, z, size, aspect;
  char name[1024];
  // The loop ends at the first entry that lacks one of its six values or holds a number that is
  // not finite; entries before it stay.
  while (stream_scanf(s, "[ %f %f %f ] %f %f %1023s ", &x, &offset, &z, &size, &aspect, name) == 6 &&
         all_finite({x, offset, z, size, aspect})) {
    // A picture that is no "@" data name is not loaded: the billboard stands without one.
    const char* picture = name + (has_colour_prefix(name) ? 8 : 0);
    // The check looks past the prefix, but the full name is passed on so that billboard_add still
    // finds the colour.
    billboard_add(x, offset, z, size, aspect, track_name_ok(picture) ? name : nullptr);
  }
}

int billboards_save() {
  stream* s = track_data_open("billboards", "wb");
  if (!s) {
    show_message("Can't open 'billboards'\n");
    return 0;
  }
  int written = 1;
  for (int32_t i = first_editable_billboard; i < billboard_table.count; ++i) {
    const billboard& b = array_get<billboard>(&billboard_table, i);
    const char* name = b.picture_name ? b.picture_name : texture_name(b.texture);
    if (!name) continue;
    // The offset is written, not y, so that a later load sets the billboard on the ground as it is
    // then.
    written &= stream_printf(s, "[%f %f %f] %f %f ", double(b.x), double(b.height_offset), double(b.z),
                             double(b.size), double(b.aspect)) > 0;
    if (b.colour[0] == 255 && b.colour[1] == 255 && b.colour[2] == 255)
      written &= stream_printf(s, "%s\n", name) > 0;
    else
      written &= stream_printf(s, "#%02x%02x%02x#%s\n", b.colour[0], b.colour[1], b.colour[2], name) > 0;
  }
  // Closing comes first in the test, so the stream is closed even after a failed write.
  if (!file_close(s) || !written) {
    show_message("Error writing 'billboards'\n");
    return 0;
  }
  return 1;
}
