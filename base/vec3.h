// Three-float vectors and their small operations, shared by physics, terrain and drawing.
#pragma once
#include <cmath>

// Float triples go by value through component-wise operators, and the lengths are built on the dot
// product. What needs no square root or finiteness test is constexpr, so it also works in constant
// expressions.
struct vec3 {
  float x, y, z;
};

constexpr vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr vec3 operator*(float s, vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr float vec3_dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the operands matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them gives
// (0,0,-1).
constexpr vec3 vec3_cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
constexpr float vec3_length_sq(vec3 a) { return vec3_dot(a, a); }
inline float vec3_length(vec3 a) { return std::sqrt(vec3_dot(a, a)); }
// a / |a|; the zero vector stays zero.
inline vec3 vec3_normalize(vec3 a) {
  float len = vec3_length(a);
  return len > 0 ? vec3{a.x / len, a.y / len, a.z / len} : a;
}
// One NaN or infinite component is enough for false.
inline bool vec3_finite(vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
