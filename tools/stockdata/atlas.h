// Where each material lies in the model pictures: the models map their surfaces into these rectangles and the
// skin pictures paint them.
#pragma once
#include "tools/stockdata/mesh.h"

namespace atlas {

// A bike's skin ("<stem>.png" and its variants), 256 x 256.
constexpr uv_rect PLASTIC = {0, 0, 1, 0.5f};          // tank, shrouds, fenders: the graphics
constexpr uv_rect PLASTIC_PLAIN = {0.02f, 0.02f, 0.1f, 0.1f};  // a corner of plain plastic colour
constexpr uv_rect SEAT = {0, 0.5f, 0.5f, 0.75f};
constexpr uv_rect FRAME = {0.5f, 0.5f, 1, 0.75f};
constexpr uv_rect ENGINE = {0, 0.75f, 0.5f, 1};
constexpr uv_rect BLACK = {0.5f, 0.75f, 0.75f, 1};
constexpr uv_rect METAL = {0.75f, 0.75f, 1, 1};

// The wheels ("wheels.png" and its variants), 128 x 128.
constexpr uv_rect TREAD = {0, 0, 1, 0.5f};
constexpr uv_rect RIM = {0, 0.5f, 0.5f, 0.75f};
constexpr uv_rect HUB = {0.5f, 0.5f, 1, 0.75f};
constexpr uv_rect SPOKE = {0, 0.75f, 0.5f, 1};
constexpr uv_rect DISC = {0.5f, 0.75f, 1, 1};

// The riding gear ("rider_body.png" and its variants), 256 x 256.
constexpr uv_rect JERSEY = {0, 0, 1, 0.5f};
constexpr uv_rect PANTS = {0, 0.5f, 1, 0.8f};
constexpr uv_rect GLOVES = {0, 0.8f, 0.5f, 1};
constexpr uv_rect BOOTS = {0.5f, 0.8f, 1, 1};

// The helmet ("rider_head.png" and its variants), 128 x 128.
constexpr uv_rect SHELL = {0, 0, 1, 0.75f};
constexpr uv_rect GOGGLES = {0, 0.75f, 0.5f, 1};
constexpr uv_rect CHIN = {0.5f, 0.75f, 1, 1};

// The number plates show the whole plate picture; their backs a corner of its background.
constexpr uv_rect PLATE = {0, 0, 1, 1};
constexpr uv_rect PLATE_BACK = {0.02f, 0.02f, 0.08f, 0.08f};

// The start gate ("startgate.ppm"), 128 x 128.
constexpr uv_rect GATE_PLATE = {0, 0, 1, 0.5f};
constexpr uv_rect GATE_METAL = {0, 0.5f, 1, 1};

}  // namespace atlas
