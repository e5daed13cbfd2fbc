// Small hand-made track folders on disk for the terrain file tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "terrain_gl_fixture.h"

struct track_layout {
  int exponent = 7;
  std::string header;  // the "terrain.hf" text before the heights; empty: "<exponent> 1.0 0 100 :"
  std::function<uint16_t(int, int)> sample = [](int, int) -> uint16_t { return 0; };
  int64_t sample_bytes = -1;      // inline height bytes to write; -1: all of them
  int shading_side = -1;          // -1: the grid side
  uint8_t shading_byte = 128;
  bool shading_full = false;      // write "shading.ppm" (full intensity) instead of "shadingx2.ppm"
  bool no_shading = false;
  std::string shadows;            // "shadows.pgm" content, none when empty
  std::string tileinfo = "default";  // "default": two tiles with pictures in the folder; empty: no file
  std::string texturelist;        // "texturelist" content, none when empty
  int64_t tilemap_bytes = -1;     // -1: the whole map; -2: no file
  std::function<uint8_t(int, int)> tile = [](int, int) -> uint8_t { return 0; };
  std::string decals;             // "decals" content, none when empty
};

// Writes the track of layout into folder and returns the folder. Tile pictures: "dirt.ppm" (brown), "grass.ppm"
// (green), 16 x 16 each.
inline std::string write_track(const std::string& folder, const track_layout& layout) {
  std::filesystem::create_directories(folder);
  int n = 1 << layout.exponent, w = 2 * n + 1;
  std::string hf = layout.header.empty() ? std::to_string(layout.exponent) + " 1.0 0 100 :" : layout.header;
  if (!hf.empty() && hf.back() == ':') {
    std::string samples;
    for (int z = 0; z < w; ++z)
      for (int x = 0; x < w; ++x) {
        uint16_t v = layout.sample(x, z);
        samples.push_back(char(v & 255));
        samples.push_back(char(v >> 8));
      }
    if (layout.sample_bytes >= 0) samples.resize(size_t(layout.sample_bytes));
    hf += samples;
  }
  write_bytes(folder + "/terrain.hf", hf);
  int ss = layout.shading_side < 0 ? w : layout.shading_side;
  if (!layout.no_shading)
    write_bytes(folder + (layout.shading_full ? "/shading.ppm" : "/shadingx2.ppm"),
                ppm_bytes(ss, ss, [&](int, int) { return std::array<uint8_t, 3>{layout.shading_byte, layout.shading_byte, layout.shading_byte}; }));
  if (!layout.shadows.empty()) write_bytes(folder + "/shadows.pgm", layout.shadows);
  write_bytes(folder + "/dirt.ppm", ppm_bytes(16, 16, [](int, int) { return std::array<uint8_t, 3>{120, 80, 40}; }));
  write_bytes(folder + "/grass.ppm", ppm_bytes(16, 16, [](int, int) { return std::array<uint8_t, 3>{40, 160, 40}; }));
  if (layout.tileinfo == "default")
    write_bytes(folder + "/tileinfo", "texture " + data_name_of(folder + "/dirt.ppm") + "\naddtile\ntexture " +
                                          data_name_of(folder + "/grass.ppm") + "\nfriction 0.5 2\naddtile\n");
  else if (!layout.tileinfo.empty())
    write_bytes(folder + "/tileinfo", layout.tileinfo);
  if (!layout.texturelist.empty()) write_bytes(folder + "/texturelist", layout.texturelist);
  if (layout.tilemap_bytes != -2) {
    std::string map;
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) map.push_back(char(layout.tile(x, z)));
    if (layout.tilemap_bytes >= 0) map.resize(size_t(layout.tilemap_bytes));
    write_bytes(folder + "/tilemap", map);
  }
  if (!layout.decals.empty()) write_bytes(folder + "/decals", layout.decals);
  return folder;
}
