// Sine, cosine, exponential, logarithm, power and arc tangent built from additions, multiplications, divisions and
// square roots alone, so the generated data does not depend on which variant of the system's maths library a
// machine runs (they differ in their last bits between processors). Accurate to about 1e-15 relative.
#pragma once

namespace dm {

double sin(double x);
double cos(double x);
double exp(double x);
double log(double x);              // x > 0
double pow(double x, double y);    // x >= 0
double atan2(double y, double x);
double acos(double x);             // -1 <= x <= 1
double hypot(double x, double y);  // sqrt(x * x + y * y)

inline float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }
inline float exp(float x) { return static_cast<float>(exp(static_cast<double>(x))); }
inline float log(float x) { return static_cast<float>(log(static_cast<double>(x))); }
inline float pow(float x, float y) { return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y))); }
inline float atan2(float y, float x) { return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x))); }
inline float acos(float x) { return static_cast<float>(acos(static_cast<double>(x))); }
inline float hypot(float x, float y) { return static_cast<float>(hypot(static_cast<double>(x), static_cast<double>(y))); }

}  // namespace dm
