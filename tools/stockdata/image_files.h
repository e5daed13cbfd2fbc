// Encoders for the generated pictures: PNG (8-bit RGB or RGBA), binary PPM and binary PGM, all byte-for-byte
// reproducible (fixed compression settings, no time or text chunks).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/stockdata/picture.h"
#include "tools/stockdata/stock_output.h"

// A PNG of width x height pixels of `channels` bytes (3 RGB, 4 RGBA), rows from the top.
std::vector<uint8_t> png_encode(const uint8_t* pixels, int32_t width, int32_t height, int channels);

// "P6" with maximum value 255, rows from the top.
std::vector<uint8_t> ppm_encode(const uint8_t* rgb, int32_t width, int32_t height);

// "P5" with maximum value 255.
std::vector<uint8_t> pgm_encode(const uint8_t* grey, int32_t width, int32_t height);

// Shorthands writing a picture under its name.
int write_png(stock_output* out, const std::string& name, const picture& p, int channels);
int write_ppm(stock_output* out, const std::string& name, const picture& p);
