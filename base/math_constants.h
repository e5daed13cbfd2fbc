// The circle constant, named once for the whole game: in double precision and rounded to single precision.
#pragma once

constexpr double PI = 3.14159265358979323846;
constexpr float PI_F = float(PI);
