// The writers of the stock data, one per kind of asset; each writes its files below the output root and returns
// 1, or 0 when it could not make them (the reason is on standard error).
#pragma once
#include "tools/stockdata/stock_output.h"

int write_fonts(stock_output* out);   // "font.png", "numbers.png", "numbers-condensed.png"
int write_hud(stock_output* out);     // tachometer, shifter, pitboard, title, white, roost and flare pictures
int write_sky(stock_output* out);     // the five sky-box faces and the environment picture
int write_shapes(stock_output* out);  // the stock collision shapes, the start gate's and the track objects'
int write_models(stock_output* out);  // bike parts for every model stem, wheels, rider, plates, start gate, props
int write_skins(stock_output* out);   // bike, wheel, riding-gear and helmet pictures with their variants
int write_sounds(stock_output* out);  // ".braap" descriptions, sound tables and their samples
int write_track(stock_output* out);   // the track "rabbithill"
int write_series(stock_output* out);  // the stock points series on "rabbithill"

// The seven stock shape files, in the order their digest takes them.
extern const char* const stock_shape_files[7];
