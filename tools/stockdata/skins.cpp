// The model pictures: bike skins in each make's colours with their variants and number-plate colours, wheels,
// riding gear and helmets with their variants, the start gate and the track props.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/stockdata/atlas.h"
#include "tools/stockdata/bike_stems.h"
#include "tools/stockdata/glyphs.h"
#include "tools/stockdata/image_files.h"
#include "tools/stockdata/noise.h"
#include "tools/stockdata/stock_assets.h"

namespace {

// Colour schemes and fixed layouts are painted into small pictures in memory, which are then
// written out under their file names. A painter starts from a plain picture, fills atlas regions
// with lightly grained colour and lays stripes, holes or text over them, so the fills have to come
// before the details. Bike variants are made by swapping colours in a copy of the make's scheme
// and running the same painter again. The noise seeds are constants, so a repeated run paints the
// same grain. The output object is handed through all the writers and carries the failure flag
// that gives the final result.
struct scheme {
  colour4 base;    // plastics
  colour4 accent;  // stripes
  colour4 frame;
  colour4 plate_background;  // number plates (0..1)
  colour4 plate_digits;
};

constexpr colour4 WHITE = {0.95f, 0.95f, 0.95f, 1};
constexpr colour4 BLACK = {0.07f, 0.07f, 0.08f, 1};
constexpr colour4 SILVER = {0.7f, 0.71f, 0.74f, 1};

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

scheme scheme_of(const std::string& stem) {
  // The prefix picks the make, so cr125 and crf250 share one scheme.
  if (starts_with(stem, "crf") || starts_with(stem, "cr"))
    return {{0.85f, 0.08f, 0.07f, 1}, WHITE, {0.8f, 0.1f, 0.08f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}};
  if (starts_with(stem, "kx"))
    return {{0.4f, 0.78f, 0.1f, 1}, BLACK, SILVER, {0.4f, 0.78f, 0.1f, 1}, {0, 0, 0, 1}};
  if (starts_with(stem, "rm"))
    return {{0.97f, 0.84f, 0.06f, 1}, {0.1f, 0.2f, 0.7f, 1}, SILVER, {0.97f, 0.84f, 0.06f, 1}, {0, 0, 0, 1}};
  if (starts_with(stem, "yz"))
    return {{0.1f, 0.25f, 0.8f, 1}, WHITE, SILVER, {0.1f, 0.25f, 0.8f, 1}, {1, 1, 1, 1}};
  // Any stem that matches no prefix above gets this orange scheme.
  return {{1.0f, 0.45f, 0.02f, 1}, BLACK, {1.0f, 0.45f, 0.02f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}};
}

// Fills a rectangle of the picture (in atlas fractions) with a colour, shaded by a little noise.
void fill_region(picture* p, uv_rect r, colour4 c, float grain, uint32_t seed) {
  // Fractions become whole pixels by truncation, and the end pixel is left out, so regions that
  // share an edge do not overlap: u1 = 0.5 in a picture 128 wide ends at column 63.
  int32_t x0 = static_cast<int32_t>(r.u0 * static_cast<float>(p->width)), x1 = static_cast<int32_t>(r.u1 * static_cast<float>(p->width));
  int32_t y0 = static_cast<int32_t>(r.v0 * static_cast<float>(p->height)), y1 = static_cast<int32_t>(r.v1 * static_cast<float>(p->height));
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      // The noise is centred on 0, so the brightness factor stays within half the grain of 1: a
      // grain of 0.2 gives 0.9 to 1.1. Dividing by 4 makes the coarse blotches four pixels wide,
      // and the second octave adds ones of two. One factor serves all three channels, so the hue
      // is kept.
      float n = 1 + grain * (fractal_noise2(static_cast<float>(x) / 4, static_cast<float>(y) / 4, 0, 2, seed) - 0.5f);
      // Pixels are overwritten, not blended, so anything drawn here earlier is lost.
      float* px = picture_at(p, x, y);
      px[0] = c.r * n;
      px[1] = c.g * n;
      px[2] = c.b * n;
      px[3] = 1;
    }
}


picture bike_skin(const scheme& s) {
  picture p = picture_make(256, 256, {0, 0, 0, 1});
  fill_region(&p, atlas::PLASTIC, s.base, 0.04f, 1);
  // Graphics: diagonal stripes across the plastics, clear of the plain corner.
  for (int i = 0; i < 3; ++i) {
    float x = 60.0f + 60.0f * static_cast<float>(i);
    // Corners run top left, top right, bottom right, bottom left. For i = 0 the stripe covers 60
    // to 86 at the top and 20 to 46 at y = 128, a slant of 40 pixels to the left.
    float quad[8] = {x, 0, x + 26, 0, x - 14, 128, x - 40, 128};
    // The middle stripe takes 30% of the base colour, which sets it off from its neighbours.
    picture_polygon(&p, quad, 4, i == 1 ? colour_mix(s.accent, s.base, 0.3f) : s.accent);
  }
  picture_rect(&p, 40, 104, 256, 112, s.accent);
  fill_region(&p, atlas::SEAT, {0.12f, 0.12f, 0.13f, 1}, 0.1f, 2);
  // Seams every 8 pixels from 132 to 188. The height of 1.5 covers one row fully and half the
  // samples of the next, which softens the lower edge.
  for (int i = 0; i < 8; ++i) picture_rect(&p, 0, 132.0f + 8.0f * static_cast<float>(i), 128, 133.5f + 8.0f * static_cast<float>(i), {0.05f, 0.05f, 0.05f, 1});
  fill_region(&p, atlas::FRAME, s.frame, 0.06f, 3);
  fill_region(&p, atlas::ENGINE, {0.3f, 0.3f, 0.32f, 1}, 0.2f, 4);
  for (int i = 0; i < 6; ++i) picture_rect(&p, 0, 196.0f + 10.0f * static_cast<float>(i), 128, 198.0f + 10.0f * static_cast<float>(i), {0.18f, 0.18f, 0.2f, 1});
  fill_region(&p, atlas::BLACK, {0.08f, 0.08f, 0.09f, 1}, 0.3f, 5);
  fill_region(&p, atlas::METAL, SILVER, 0.12f, 6);
  return p;
}

std::string plate_info(const scheme& s) {
  auto three = [](colour4 c) { return fixed(c.r, 2) + "," + fixed(c.g, 2) + "," + fixed(c.b, 2); };
  return "[numberbackground:" + three(s.plate_background) + "][numberforeground:" + three(s.plate_digits) + "]\n";
}

void write_bike_skins(stock_output* out) {
  // The loop runs one step past the stems to add the extra skin, and the test on i keeps that step
  // from reading beyond BIKE_STEMS.
  for (int i = 0; i <= BIKE_STEM_COUNT; ++i) {
    std::string name = i < BIKE_STEM_COUNT ? BIKE_STEMS[i] : EXTRA_SKIN;
    scheme s = scheme_of(name);
    // The extra skin has its own colours, replacing what scheme_of chose from its name.
    if (name == EXTRA_SKIN) s = {WHITE, {0.1f, 0.25f, 0.8f, 1}, SILVER, {1, 1, 1, 1}, {0.1f, 0.25f, 0.8f, 1}};
    write_png(out, name + ".png", bike_skin(s), 3);
    stock_write_text(out, name + ".png.info", plate_info(s));
    scheme dark = s;
    // The make's colour moves to the stripes while the plastics turn black; the frame keeps its
    // colour.
    dark.accent = s.base;
    dark.base = BLACK;
    write_png(out, name + "-black.png", bike_skin(dark), 3);
  }
  // The robot riders' team colours: a white variant of each roster make, and a second one of the 250s.
  const char* const roster_makes[] = {"kx125", "yz125", "cr125", "rm125", "crf250", "kx250f", "yz250f", "rmz250"};
  for (const char* make : roster_makes) {
    const std::string name = make;
    const scheme s = scheme_of(name);
    scheme white = s;
    white.base = WHITE;
    white.accent = s.base;
    write_png(out, name + "-alt1.png", bike_skin(white), 3);
    // Plate colours come from the unchanged scheme, so the variant has the same plates as its
    // make.
    stock_write_text(out, name + "-alt1.png.info", plate_info(s));
    // The 125 makes stop after the first variant.
    if (name.find("250") == std::string::npos) continue;
    scheme team = s;
    // Here the plastics keep the make's colour, and the stripes and frame change instead.
    team.accent = BLACK;
    team.frame = s.base;
    write_png(out, name + "-alt2.png", bike_skin(team), 3);
    stock_write_text(out, name + "-alt2.png.info", plate_info(s));
  }
}

picture wheels_picture(colour4 rim, colour4 hub) {
  picture p = picture_make(128, 128, {0, 0, 0, 1});
  // The tread: knobs in rows, sixteen a repeat of the picture around the tyre; the sidewalls plain.
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      float v = (static_cast<float>(y) + 0.5f) / 64;  // around the tube: 0 and 1 on the inside, 0.5 outside
      // Positive for v between 0.25 and 0.75, which is rows 16 to 47; the rows on either side are
      // sidewall.
      float tread = 1 - std::fabs(v - 0.5f) * 4;
      // Columns of 8 pixels and bands of 6 rows form a checkerboard, and the last 2 pixels of a
      // column stay groove. The 16 columns are an even number, so the pattern carries on across
      // the left and right edges.
      bool knob = tread > 0 && ((x / 8 + (y / 6) % 2) % 2 == 0) && (x % 8) < 6;
      float k = knob ? 0.16f : 0.07f;
      if (tread <= 0) k = 0.1f;
      float* px = picture_at(&p, x, y);
      px[0] = px[1] = px[2] = k;
    }
  fill_region(&p, atlas::RIM, rim, 0.05f, 7);
  fill_region(&p, atlas::HUB, hub, 0.08f, 8);
  fill_region(&p, atlas::SPOKE, SILVER, 0.05f, 9);
  fill_region(&p, atlas::DISC, {0.55f, 0.56f, 0.58f, 1}, 0.15f, 10);
  // Dark holes centred from x = 72 to 119.5, drawn after the disc's fill so that they show on it.
  for (int i = 0; i < 6; ++i)
    picture_disc(&p, 72.0f + 9.5f * static_cast<float>(i), 112, 2.5f, {0.2f, 0.2f, 0.22f, 1});
  return p;
}

picture gear_picture(colour4 main, colour4 second) {
  picture p = picture_make(256, 256, {0, 0, 0, 1});
  fill_region(&p, atlas::JERSEY, main, 0.06f, 11);
  picture_rect(&p, 0, 40, 256, 56, second);
  picture_rect(&p, 0, 100, 256, 108, second);
  // Upright bars 8 pixels wide, 64 apart, starting at x = 32. They are drawn after the two cross
  // bands and so lie over them.
  for (int i = 0; i < 4; ++i) picture_rect(&p, 32.0f + 64.0f * static_cast<float>(i), 0, 40.0f + 64.0f * static_cast<float>(i), 128, colour_mix(main, second, 0.5f));
  // Halfway to black keeps the trousers in the jersey's hue but darker.
  fill_region(&p, atlas::PANTS, colour_mix(main, BLACK, 0.5f), 0.08f, 12);
  picture_rect(&p, 0, 150, 256, 160, second);
  fill_region(&p, atlas::GLOVES, second, 0.1f, 13);
  fill_region(&p, atlas::BOOTS, WHITE, 0.05f, 14);
  // Goes over the white just filled in, so it has to follow the boots.
  picture_rect(&p, 128, 240, 256, 256, BLACK);
  return p;
}

picture helmet_picture(colour4 main, colour4 second) {
  picture p = picture_make(128, 128, {0, 0, 0, 1});
  fill_region(&p, atlas::SHELL, main, 0.03f, 15);
  // Two bands, at rows 30 to 37 and 52 to 59.
  for (int i = 0; i < 2; ++i) picture_rect(&p, 0, 30.0f + 22.0f * static_cast<float>(i), 128, 38.0f + 22.0f * static_cast<float>(i), second);
  fill_region(&p, atlas::GOGGLES, {0.15f, 0.18f, 0.25f, 1}, 0.05f, 16);
  fill_region(&p, atlas::CHIN, second, 0.05f, 17);
  return p;
}

picture startgate_picture() {
  picture p = picture_make(128, 128, {0.5f, 0.5f, 0.52f, 1});
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      // x + y is constant along a diagonal, so the bands slant: sums 0 to 11 are yellow, 12 to 23
      // black, and 24 starts yellow again.
      bool stripe = ((x + y) / 12) % 2 == 0;
      float* px = picture_at(&p, x, y);
      colour4 c = stripe ? colour4{0.95f, 0.8f, 0.05f, 1} : colour4{0.08f, 0.08f, 0.08f, 1};
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  fill_region(&p, atlas::GATE_METAL, {0.55f, 0.56f, 0.6f, 1}, 0.15f, 18);
  return p;
}

picture haybale_picture() {
  picture p = picture_make(128, 128, {0, 0, 0, 1});
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      // Noise cells are 2 pixels wide and 12 high, which stretches the grain into upright stalks.
      float straw = fractal_noise2(static_cast<float>(x) / 2.0f, static_cast<float>(y) / 12.0f, 0, 3, 19);
      // k runs from 0.7 to 1.2, and the brightest channel then reaches 0.82 * 1.2 = 0.984, still
      // below 1.
      float k = 0.7f + 0.5f * straw;
      float* px = picture_at(&p, x, y);
      px[0] = 0.82f * k;
      px[1] = 0.7f * k;
      px[2] = 0.38f * k;
    }
  for (float y : {40.0f, 88.0f}) picture_rect(&p, 0, y, 128, y + 3, {0.3f, 0.22f, 0.1f, 1});
  return p;
}

picture banner_picture() {
  picture p = picture_make(256, 128, {0.1f, 0.12f, 0.3f, 1});
  picture_rect(&p, 0, 0, 256, 8, {1, 0.6f, 0.1f, 1});
  picture_rect(&p, 0, 94, 256, 102, {1, 0.6f, 0.1f, 1});
  const char* text = "RABBIT HILL";
  // The measuring call takes the same 3.6 and 4 as the drawing call below; if they differed, the
  // text would be off centre.
  float w = glyph_text_width(text, 3.6f, 4);
  glyph_text(&p, text, (256 - w) / 2, 20, 3.6f, 7.0f, 1.9f, 4, {1, 1, 1, 1});
  picture_rect(&p, 0, 103, 256, 128, {0.4f, 0.4f, 0.42f, 1});  // the poles
  return p;
}

picture tent_picture() {
  picture p = picture_make(128, 128, {0.45f, 0.45f, 0.47f, 1});
  // Stripes 16 pixels wide, eight across, so red and white still alternate where the picture
  // repeats sideways. The 28 rows below keep the grey fill.
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      bool stripe = (x / 16) % 2 == 0;
      float* px = picture_at(&p, x, y);
      px[0] = stripe ? 0.9f : 0.95f;
      px[1] = stripe ? 0.15f : 0.95f;
      px[2] = stripe ? 0.1f : 0.95f;
    }
  return p;
}

}  // namespace

// Results of the single writes are not checked here; success is read once from the shared output
// at the end. Names with a suffix after the dash are variants of the plain name and use the same
// painter, so a layout change in a painter reaches all of them.
int write_skins(stock_output* out) {
  write_bike_skins(out);
  write_png(out, "wheels.png", wheels_picture(SILVER, {0.3f, 0.3f, 0.32f, 1}), 3);
  write_png(out, "wheels-black.png", wheels_picture({0.1f, 0.1f, 0.11f, 1}, {0.1f, 0.1f, 0.11f, 1}), 3);
  write_png(out, "wheels-mag-gold.png", wheels_picture({0.85f, 0.66f, 0.2f, 1}, {0.6f, 0.6f, 0.62f, 1}), 3);
  write_png(out, "rider_body.png", gear_picture({0.95f, 0.5f, 0.05f, 1}, BLACK), 3);
  write_png(out, "rider_body-red.png", gear_picture({0.8f, 0.08f, 0.07f, 1}, WHITE), 3);
  write_png(out, "rider_body-blue.png", gear_picture({0.1f, 0.25f, 0.8f, 1}, WHITE), 3);
  write_png(out, "rider_body-black.png", gear_picture({0.1f, 0.1f, 0.11f, 1}, {0.6f, 0.9f, 0.1f, 1}), 3);
  write_png(out, "wheels-alt1.png", wheels_picture(BLACK, {0.85f, 0.66f, 0.2f, 1}), 3);  // the robot teams'
  write_png(out, "wheels-alt2.png", wheels_picture({0.15f, 0.3f, 0.75f, 1}, SILVER), 3);
  write_png(out, "rider_body-alt1.png", gear_picture(WHITE, {0.8f, 0.08f, 0.07f, 1}), 3);
  write_png(out, "rider_body-alt2.png", gear_picture({0.1f, 0.55f, 0.3f, 1}, WHITE), 3);
  write_png(out, "rider_body-alt3.png", gear_picture({0.5f, 0.15f, 0.6f, 1}, {0.97f, 0.84f, 0.06f, 1}), 3);
  write_png(out, "rider_head.png", helmet_picture(WHITE, {0.95f, 0.5f, 0.05f, 1}), 3);
  write_png(out, "rider_head-red.png", helmet_picture({0.8f, 0.08f, 0.07f, 1}, WHITE), 3);
  write_png(out, "rider_head-blue.png", helmet_picture({0.1f, 0.25f, 0.8f, 1}, WHITE), 3);
  write_png(out, "rider_head-black.png", helmet_picture(BLACK, {0.6f, 0.9f, 0.1f, 1}), 3);
  write_png(out, "rider_head-alt1.png", helmet_picture({0.8f, 0.08f, 0.07f, 1}, WHITE), 3);
  write_png(out, "rider_head-alt2.png", helmet_picture({0.1f, 0.55f, 0.3f, 1}, BLACK), 3);
  write_png(out, "rider_head-alt3.png", helmet_picture({0.97f, 0.84f, 0.06f, 1}, {0.5f, 0.15f, 0.6f, 1}), 3);
  write_ppm(out, "startgate.ppm", startgate_picture());
  write_png(out, "haybale.png", haybale_picture(), 3);
  write_png(out, "banner.png", banner_picture(), 3);
  write_png(out, "tent.png", tent_picture(), 3);
  return !out->failed;
}
