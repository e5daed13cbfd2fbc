// The modelview matrix of an eye looking along a direction, for the drawing tests and benchmarks.
#pragma once
#include <cmath>

// Column-major modelview m (for glLoadMatrixf) of an eye at eye looking along dir. Up is +y, but -z for an eye
// looking (almost) straight up or down.
inline void view_matrix(const float eye[3], const float dir[3], float m[16]) {
  float b[3] = {-dir[0], -dir[1], -dir[2]};
  float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  for (float& v : b) v /= lb;
  float up[3] = {0.0f, 1.0f, 0.0f};
  if (std::fabs(b[1]) > 0.99f) up[1] = 0.0f, up[2] = -1.0f;
  float r[3] = {up[1] * b[2] - up[2] * b[1], up[2] * b[0] - up[0] * b[2], up[0] * b[1] - up[1] * b[0]};
  float lr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  for (float& v : r) v /= lr;
  float u[3] = {b[1] * r[2] - b[2] * r[1], b[2] * r[0] - b[0] * r[2], b[0] * r[1] - b[1] * r[0]};
  const float view[16] = {r[0], u[0], b[0], 0, r[1], u[1], b[1], 0, r[2], u[2], b[2], 0,
                          -(r[0] * eye[0] + r[1] * eye[1] + r[2] * eye[2]),
                          -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]),
                          -(b[0] * eye[0] + b[1] * eye[1] + b[2] * eye[2]), 1};
  for (int i = 0; i < 16; ++i) m[i] = view[i];
}

// The same for an eye at eye looking at target.
inline void view_matrix_at(const float eye[3], const float target[3], float m[16]) {
  const float dir[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  view_matrix(eye, dir, m);
}
