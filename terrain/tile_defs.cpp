// The tile definition readers ("tileinfo" and the older "texturelist") and the tile codes of tile names.
#include "terrain/tile_defs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/message_line.h"
#include "base/stream.h"
#include "graphics/texture_cache.h"
#include "platform/quav_check.h"
#include "terrain/finite_values.h"
#include "terrain/terrain.h"
#include "terrain/track_names.h"

// Indexed by erode_value, so the order here, in the enum and in the erode_keys of tileinfo_load
// must stay the same. Both readers copy the whole array as the starting values of a tile.
const float erode_defaults[ERODE_VALUE_COUNT] = {1.0f, 50.0f, 150.0f, 2.0f, 4.0f, 0.25f, 10.0f, 15.0f};

// The result has kind 0, which ends a tile's roost list, so a default entry stays inactive until
// read_roost or texturelist_load gives it a kind.
roost_type roost_type_default(texture_id texture) {
  roost_type r = {};
  r.kind = 0;
  r.texture = texture;
  r.count = 10.0f;
  r.dig = 1.0f;
  r.slip_threshold = 4.0f;
  r.slow_angle = 1.5707964f;
  r.fast_angle = 0.19634955f;
  r.slow_speed = 0.0f;
  r.fast_speed = 64.0f;
  r.size = 0.25f;
  r.grow = 4.0f;
  r.drag = 0.5f;
  r.vscale = 1.0f;
  r.randomize = 15.0f;
  r.r = r.g = r.b = r.a = 255;
  r.fade_r = r.fade_g = r.fade_b = 0;
  r.fade_a = -2;
  return r;
}

namespace {

// The name a tile is known by: its picture name without a leading "@" and without any folders.
void tile_name_of(const char* picture, char* out, size_t size) {
  // The order gives "dirt.png" for "@tiles/dirt.png": the "@" goes first, then everything up to
  // the last slash. A name too long for out is cut to size - 1 characters to leave room for the
  // terminator.
  if (picture[0] == '@') ++picture;
  if (const char* slash = std::strrchr(picture, '/')) picture = slash + 1;
  size_t n = std::strlen(picture);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, picture, n);
  out[n] = 0;
}

// The first tile whose name is exactly part followed by "."; -1 when none.
int32_t ground_type(const char* part, size_t length, const char* const* names, int32_t count) {
  // For part "dirt" and length 4, "dirt.png" matches while "dirty.png" and "dirt-sand-0101.png" do
  // not. Reading names[i][length] stays inside the string, because the comparison before it has
  // already matched that many characters.
  for (int32_t i = 0; i < count; ++i)
    if (std::strncmp(names[i], part, length) == 0 && names[i][length] == '.') return i;
  return -1;
}

// Needs the complete name list, since a blend may name a ground that is defined after it. A tile
// whose name gives no code becomes its own ground on both sides: tile 3 gets 0x030300.
void assign_codes(terrain_record* t, char* const* names) {
  for (int32_t i = 0; i < t->tile_count; ++i) {
    tile_code code = tile_name_code(names[i], names, t->tile_count);
    t->tile_codes[i] = code == -1 ? (i << 16) | (i << 8) : code;
  }
}

void warn(const char* format, const char* text) {
  char message[1100];
  std::snprintf(message, sizeof message, format, text);
  show_message(message);
}

// The low 8 bits of a value truncated toward zero, for any float (no out-of-range conversion).
uint8_t low_byte(double v) {
  // Converting an out-of-range float straight to an integer is undefined, so the wrap is done in
  // floating point: 300 gives 44. Infinity and NaN give 0.
  double t = std::trunc(v);
  if (!std::isfinite(t)) return 0;
  double r = std::fmod(t, 256.0);
  // fmod keeps the sign of its first operand, so -2 stays -2 and becomes 254 here, which
  // read_roost turns back into -2 for the signed fade bytes.
  if (r < 0) r += 256.0;
  return uint8_t(r);
}

// Exchange sort by key: each later point with a smaller key than the one at position i is swapped into it.
template <int N> void exchange_sort(float (*points)[N], int32_t count, int key) {
  // Only the first count points take part, so unfilled entries behind them keep their place. Keys
  // 5, 2, 3 become 2, 5, 3 after the first pass and 2, 3, 5 after the second.
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j)
      if (points[j][key] < points[i][key])
        for (int k = 0; k < N; ++k) {
          float swap = points[i][k];
          points[i][k] = points[j][k];
          points[j][k] = swap;
        }
}

// The definitions of the tile being read.
struct tile_draft {
  // On the CPU path this stays 0 and pixels holds the picture; otherwise the texture is used and
  // pixels stays null.
  texture_id texture;
  uint8_t* pixels;
  int32_t width, height;
  float friction[8][2];  // coefficient, slip
  int32_t friction_given;
  float roll[8][3];      // low, high, speed
  int32_t roll_given;
  roost_type roost[4];
  int32_t roost_given;
  float erode[ERODE_VALUE_COUNT];
  char name[1024];
};

void draft_reset(tile_draft* d, texture_id roost_texture) {
  d->texture = 0;
  // Only the pointer is dropped, nothing is freed: after a commit the terrain record holds the
  // same pixels.
  d->pixels = nullptr;
  d->width = d->height = 0;
  for (int i = 0; i < 8; ++i) {
    // Without any friction line the tile has one point of coefficient 1 at slip 1. Slip 0 is found
    // only in unfilled entries, because the reader keeps given slips above 0; the roll speeds
    // below work the same way.
    d->friction[i][0] = 1.0f, d->friction[i][1] = i == 0 ? 1.0f : 0.0f;
    d->roll[i][0] = 5.0f, d->roll[i][1] = 15.0f, d->roll[i][2] = i == 0 ? 1.0f : 0.0f;
  }
  d->friction_given = d->roll_given = d->roost_given = 0;
  for (roost_type& r : d->roost) r = roost_type_default(roost_texture);
  std::memcpy(d->erode, erode_defaults, sizeof d->erode);
  d->name[0] = 0;
}

// Appends the draft as the next tile. The caller must make sure tile_count is below MAX_TILES, as
// nothing is checked here.
void draft_commit(terrain_record* t, tile_draft* d, char** names) {
  int32_t i = t->tile_count++;
  t->tile_textures[i] = d->texture;
  t->tile_pixels[i] = d->pixels;
  t->tile_pixel_width[i] = d->width;
  t->tile_pixel_height[i] = d->height;
  // Points may be listed in any order in the file; they are stored by rising slip, and the roll
  // points by rising speed.
  exchange_sort<2>(d->friction, d->friction_given, 1);
  exchange_sort<3>(d->roll, d->roll_given, 2);
  for (int k = 0; k < 8; ++k) {
    t->friction_coefficient[i][k] = d->friction[k][0];
    t->friction_slip[i][k] = d->friction[k][1];
    t->roll_resist[i][k][0] = d->roll[k][0];
    t->roll_resist[i][k][1] = d->roll[k][1];
    t->roll_resist_speed[i][k] = d->roll[k][2];
  }
  std::memcpy(t->roost[i], d->roost, sizeof d->roost);
  std::memcpy(t->erode[i], d->erode, sizeof d->erode);
  char name[1024];
  tile_name_of(d->name, name, sizeof name);
  // A heap copy, because the draft is reset for the next tile; the loader frees it once the codes
  // are assigned.
  names[i] = strdup(name);
}

// Splits a roost argument in place into parameters: runs of delimiters separate them, double quotes enclose
// runs copied without the quotes (delimiters included). Returns the next parameter or null.
char* next_parameter(char** cursor) {
  static const char delimiters[] = " \f\n\r\t\b";
  char* p = *cursor;
  while (*p && std::strchr(delimiters, *p)) ++p;
  // strchr also finds the terminating zero, so the end of the string has to be tested apart from
  // the delimiters.
  if (!*p) return nullptr;
  char* out = p;
  char* start = p;
  bool quoted = false;
  // Without its quotes the text gets shorter, so out falls behind p and the copy is done in place.
  // The argument texture="@my dust.png" comes back as texture=@my dust.png.
  while (*p && (quoted || !std::strchr(delimiters, *p))) {
    if (*p == '"')
      quoted = !quoted;
    else
      *out++ = *p;
    ++p;
  }
  // Step past the delimiter before the terminator is written. Without quotes out equals p, and
  // writing the zero first would make this test fail and end the list after one parameter.
  if (*p) ++p;
  *out = 0;
  *cursor = p;
  return start;
}

// Overwrites argument while splitting it. Keys that are not given keep the defaults already in r.
void read_roost(roost_type* r, char* argument) {
  r->kind = 1;
  // Entry i here belongs to entry i of float_fields, so both lists must change together. The "="
  // is part of each key, which keeps "r=" from matching "randomize=".
  static const char* const float_keys[] = {"count=",     "dig=",       "slip_threshold=", "slow_angle=",
                                           "fast_angle=", "slow_speed=", "fast_speed=",     "size=",
                                           "grow=",      "drag=",      "vscale=",         "randomize="};
  float* const float_fields[] = {&r->count,      &r->dig,  &r->slip_threshold, &r->slow_angle,
                                 &r->fast_angle, &r->slow_speed, &r->fast_speed, &r->size,
                                 &r->grow,       &r->drag, &r->vscale,         &r->randomize};
  static const char* const byte_keys[] = {"r=", "g=", "b=", "a=", "fade_r=", "fade_g=", "fade_b=", "fade_a="};
  uint8_t* const byte_fields[] = {&r->r, &r->g, &r->b, &r->a};
  int8_t* const fade_fields[] = {&r->fade_r, &r->fade_g, &r->fade_b, &r->fade_a};
  char* cursor = argument;
  while (char* p = next_parameter(&cursor)) {
    auto value_of = [p](size_t key_length, const char* key, float* out) {
      // Unreadable or non-finite text stores 0, not the default, and the warning prints the key
      // without its "=".
      if (std::sscanf(p + key_length, "%f", out) == 1 && all_finite({*out})) return;
      *out = 0.0f;
      char message[128];
      std::snprintf(message, sizeof message, "tileinfo warning: bad %.*s\n", int(key_length - 1), key);
      show_message(message);
    };
    if (std::strncmp(p, "texture=", 8) == 0) {
      r->texture = track_name_ok(p + 8) ? texture_load(p + 8) : 0;  // only "@" data names are loaded
      continue;
    }
    if (std::strncmp(p, "splash=", 7) == 0) {
      float v = 0.0f;
      // When the text is no number v keeps its 0, so the entry remains kind 1.
      std::sscanf(p + 7, "%f", &v);
      if (v != 0.0f && all_finite({v})) r->kind = 2;
      continue;
    }
    bool known = false;
    for (int i = 0; i < 12 && !known; ++i) {
      size_t n = std::strlen(float_keys[i]);
      if (std::strncmp(p, float_keys[i], n) == 0) value_of(n, float_keys[i], float_fields[i]), known = true;
    }
    for (int i = 0; i < 8 && !known; ++i) {
      size_t n = std::strlen(byte_keys[i]);
      if (std::strncmp(p, byte_keys[i], n) != 0) continue;
      float v;
      // v needs no starting value, as value_of stores either the number or 0.
      value_of(n, byte_keys[i], &v);
      // Colours are taken as they are, fades are divided by 128 and truncated toward zero: -256 in
      // the file becomes -2 per tick, and anything between -128 and 128 becomes 0.
      if (i < 4)
        *byte_fields[i] = low_byte(v);
      else
        *fade_fields[i - 4] = int8_t(low_byte(double(v) * (1.0 / 128.0)));
      known = true;
    }
    if (!known) {
      char message[128];
      std::snprintf(message, sizeof message, "tileinfo warning: unknown roost parameter '%.40s'\n", p);
      show_message(message);
    }
  }
}

// The tile's picture: a texture, or on the CPU path an image; none for a null name.
void tile_picture(terrain_record* t, const char* name, texture_id* texture, uint8_t** pixels, int32_t* w,
                  int32_t* h) {
  if (!name) {
    *texture = 0;
    *pixels = nullptr, *w = *h = 0;
  } else if (t->ground_path == GROUND_PATH_CPU) {
    *texture = 0;
    // A failed load is brought to the same state as a tile without a picture.
    if (!image_load(name, pixels, w, h)) *pixels = nullptr, *w = *h = 0;
  } else {
    *texture = texture_load(name);
    *pixels = nullptr, *w = *h = 0;
  }
}

}  // namespace

// The lines describing a tile come before its "addtile", which commits the draft and starts a
// fresh one, so nothing carries over to the next tile. Lines after the last "addtile" define no
// tile.
int tileinfo_load(terrain_record* t, stream* s) {
  texture_id roost_texture = texture_load("@roost.png");
  tile_draft draft;
  draft_reset(&draft, roost_texture);
  // Zeroed so that the loop at the end can free all entries, used or not.
  char* names[MAX_TILES] = {};
  t->tile_count = 0;
  static const char* const erode_keys[ERODE_VALUE_COUNT] = {
      "erode_depth", "erode_lower", "erode_upper", "erode_displacement", "erode_radius", "erode_max_slope",
      "erode_off_speed", "erode_on_speed"};
  char line[1024];
  // The count is tested first, so no further line is read once the table is full. Tile numbers
  // thus stay within 0 to 255 and fit the eight bits they have in a tile code.
  while (t->tile_count < MAX_TILES && stream_gets(s, line, sizeof line)) {
    char* keyword = line;
    while (*keyword == ' ' || *keyword == '\t' || *keyword == '\r' || *keyword == '\n') ++keyword;
    if (!*keyword) continue;
    char* end = keyword;
    while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') ++end;
    char* argument = end;
    while (*argument == ' ' || *argument == '\t') ++argument;
    // Only the line end is cut, so spaces inside a picture name survive. Without an argument this
    // leaves an empty string.
    argument[std::strcspn(argument, "\r\n")] = 0;
    *end = 0;

    if (std::strcmp(keyword, "addtile") == 0) {
      draft_commit(t, &draft, names);
      draft_reset(&draft, roost_texture);
    } else if (std::strcmp(keyword, "texture") == 0) {
      if (track_name_ok(argument))  // only "@" data names are loaded: a tile of any other name has no picture
        tile_picture(t, argument, &draft.texture, &draft.pixels, &draft.width, &draft.height);
      else
        tile_picture(t, nullptr, &draft.texture, &draft.pixels, &draft.width, &draft.height);
      // The name is kept even when the picture is refused, so other tiles can still refer to this
      // ground.
      std::snprintf(draft.name, sizeof draft.name, "%s", argument);
    } else if (std::strcmp(keyword, "friction") == 0) {
      float c, slip;
      if (draft.friction_given == 8) {
        show_message("tileinfo warning: too many friction points\n");
      } else if (std::sscanf(argument, "%f %f", &c, &slip) != 2 || !all_finite({c, slip})) {
        show_message("tileinfo warning: bad friction parameters\n");
      } else {
        float* p = draft.friction[draft.friction_given++];
        p[0] = c > 0.0f ? c : 0.0f;
        // The lower bound keeps a given slip above the 0 of unfilled points.
        p[1] = slip > 9.5367431640625e-07f ? slip : 9.5367431640625e-07f;
      }
    } else if (std::strcmp(keyword, "roll_resist") == 0) {
      float low, high, speed;
      if (draft.roll_given == 8) {
        show_message("tileinfo warning: too many roll_resist points\n");
      } else if (std::sscanf(argument, "%f %f %f", &low, &high, &speed) != 3 || !all_finite({low, high, speed})) {
        show_message("tileinfo warning: bad roll_resist parameters\n");
      } else {
        float* p = draft.roll[draft.roll_given++];
        p[0] = low > 0.0f ? low : 0.0f;
        p[1] = high > 0.0f ? high : 0.0f;
        p[2] = speed > 9.5367431640625e-07f ? speed : 9.5367431640625e-07f;
      }
    } else if (std::strcmp(keyword, "roost") == 0) {
      if (draft.roost_given == 4)
        show_message("tileinfo warning: too many roost types\n");
      else
        read_roost(&draft.roost[draft.roost_given++], argument);
    } else {
      int k = 0;
      while (k < ERODE_VALUE_COUNT && std::strcmp(keyword, erode_keys[k]) != 0) ++k;
      if (k < ERODE_VALUE_COUNT) {
        float value;
        if (std::sscanf(argument, "%f", &value) == 1 && all_finite({value}))
          draft.erode[k] = value;
        else
          warn("tileinfo warning: bad %s\n", keyword);
      } else {
        warn("tileinfo warning: Unknown identifier '%.950s'\n", keyword);
      }
    }
  }
  // Only now are all names known, including grounds listed after the blends that use them.
  assign_codes(t, names);
  for (char* name : names) std::free(name);
  return 1;
}

int texturelist_load(terrain_record* t, stream* s) {
  texture_id roost_texture = texture_load("@roost.png");
  char* names[MAX_TILES] = {};
  t->tile_count = 0;
  char line[1023];
  while (t->tile_count < MAX_TILES && stream_gets(s, line, sizeof line)) {
    char* text = line;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\f' || *text == '\v') ++text;
    if (!*text) continue;
    float c = 1.0f, low = 5.0f, high = 15.0f;
    int consumed = 0;
    char* picture = text;
    // "0.8 5 15 dirt.png" leaves picture at "dirt.png", as %n counts the characters read, blanks
    // included. With "0.8 dirt.png" the scan has already changed c, so the defaults are put back
    // and the whole line is the name.
    if (std::sscanf(text, "%f %f %f %n", &c, &low, &high, &consumed) == 3 && all_finite({c, low, high}))
      picture = text + consumed;
    else
      c = 1.0f, low = 5.0f, high = 15.0f;
    size_t length = std::strlen(picture);
    if (length > 0 && picture[length - 1] == '\n') picture[--length] = 0;
    int32_t i = t->tile_count++;
    for (int k = 0; k < 8; ++k) {
      t->friction_coefficient[i][k] = c;
      t->friction_slip[i][k] = k == 0 ? 1.0f : 0.0f;
      t->roll_resist[i][k][0] = low;
      t->roll_resist[i][k][1] = high;
      t->roll_resist_speed[i][k] = k == 0 ? 1.0f : 0.0f;
    }
    for (int k = 0; k < 4; ++k) t->roost[i][k] = roost_type_default(roost_texture);
    // Makes the first default entry an active wheel spray; the other three stay empty.
    t->roost[i][0].kind = 1;
    std::memcpy(t->erode[i], erode_defaults, sizeof erode_defaults);
    char name[1100];
    // List names come without the "@" that track_name_ok demands. A refused name still takes up a
    // tile number, only without a picture, so later tiles keep theirs.
    std::snprintf(name, sizeof name, "@%s", picture);
    tile_picture(t, track_name_ok(name) ? name : nullptr, &t->tile_textures[i], &t->tile_pixels[i],
                 &t->tile_pixel_width[i], &t->tile_pixel_height[i]);
    const char* slash = std::strrchr(picture, '/');
    names[i] = strdup(slash ? slash + 1 : picture);
  }
  assign_codes(t, names);
  for (char* name : names) std::free(name);
  return 1;
}

// With "dirt.png" as tile 0 and "sand.png" as tile 1, "dirt-sand-0101.png" gives a = 0, b = 1 and
// mask 5, so 0x000105.
tile_code tile_name_code(const char* name, const char* const* names, int32_t count) {
  QUAV_CHECK(name && count >= 0 && count <= MAX_TILES && (count == 0 || names));
  const char* dash = std::strchr(name, '-');
  if (!dash) return -1;
  int32_t a = ground_type(name, size_t(dash - name), names, count);
  if (a < 0) return -1;
  const char* rest = dash + 1;
  // A variant counts as its plain ground: "dirt-alt2.png" with dirt as tile 2 gives 0x020200.
  if (std::strncmp(rest, "alt", 3) == 0 && rest[3] >= '0' && rest[3] <= '9') return (a << 16) | (a << 8);
  const char* second_end = std::strchr(rest, '-');
  if (!second_end) return -1;
  int32_t b = ground_type(rest, size_t(second_end - rest), names, count);
  if (b < 0) return -1;
  const char* bits = second_end + 1;
  int32_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    // Fewer than four binary digits give mask 0, ground a at every corner. The terminator fails
    // this test too, so a short name is not read past its end.
    if (bits[k] != '0' && bits[k] != '1') return (a << 16) | (b << 8);
    // The first digit ends up as bit 8 and the last as bit 1; "0101" builds up 0, 1, 2, 5.
    mask = mask << 1 | (bits[k] - '0');
  }
  return (a << 16) | (b << 8) | mask;
}
