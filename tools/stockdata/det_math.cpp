// Elementary functions by range reduction and series, in plain double arithmetic.
#include "tools/stockdata/det_math.h"

#include <cmath>

#include "base/math_constants.h"

namespace dm {

namespace {

constexpr double HALF_PI_HIGH = 1.5707963267341256;     // pi / 2 split in two, so that x - k * pi / 2 stays exact
constexpr double HALF_PI_LOW = 6.077100506506192e-11;
constexpr double LN2_HIGH = 0.6931471803691238;         // ln 2 split the same way
constexpr double LN2_LOW = 1.9082149292705877e-10;

// Taylor series on |r| <= pi / 4.
double sin_series(double r) {
  double r2 = r * r, term = r, sum = r;
  for (int n = 1; n <= 9; ++n) {
    term *= -r2 / ((2.0 * n) * (2.0 * n + 1));
    sum += term;
  }
  return sum;
}

double cos_series(double r) {
  double r2 = r * r, term = 1, sum = 1;
  for (int n = 1; n <= 9; ++n) {
    term *= -r2 / ((2.0 * n - 1) * (2.0 * n));
    sum += term;
  }
  return sum;
}

// x = k * pi / 2 + r with |r| <= pi / 4; returns r and k mod 4.
double reduce(double x, int* quadrant) {
  double k = std::nearbyint(x / (PI / 2));
  double r = (x - k * HALF_PI_HIGH) - k * HALF_PI_LOW;
  long q = static_cast<long>(k) % 4;
  *quadrant = static_cast<int>(q < 0 ? q + 4 : q);
  return r;
}

// Arc tangent of |x| <= 1 after two half-angle steps: the series then converges fast.
double atan_small(double x) {
  for (int i = 0; i < 2; ++i) x = x / (1 + std::sqrt(1 + x * x));
  double x2 = x * x, term = x, sum = x;
  for (int n = 1; n <= 12; ++n) {
    term *= -x2;
    sum += term / (2 * n + 1);
  }
  return 4 * sum;
}

double atan(double x) {
  bool negative = x < 0;
  if (negative) x = -x;
  double a = x > 1 ? PI / 2 - atan_small(1 / x) : atan_small(x);
  return negative ? -a : a;
}

}  // namespace

double sin(double x) {
  int q;
  double r = reduce(x, &q);
  switch (q) {
    case 0: return sin_series(r);
    case 1: return cos_series(r);
    case 2: return -sin_series(r);
    default: return -cos_series(r);
  }
}

double cos(double x) {
  int q;
  double r = reduce(x, &q);
  switch (q) {
    case 0: return cos_series(r);
    case 1: return -sin_series(r);
    case 2: return -cos_series(r);
    default: return sin_series(r);
  }
}

double exp(double x) {
  if (x > 709) return HUGE_VAL;
  if (x < -745) return 0;
  double k = std::nearbyint(x / (LN2_HIGH + LN2_LOW));
  double r = (x - k * LN2_HIGH) - k * LN2_LOW;  // |r| <= ln 2 / 2
  double term = 1, sum = 1;
  for (int n = 1; n <= 16; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

double log(double x) {
  if (x <= 0) return -HUGE_VAL;
  int e = 0;
  double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
  if (m < 0.70710678118654752) {
    m *= 2;
    --e;
  }
  double s = (m - 1) / (m + 1), s2 = s * s, term = s, sum = s;
  for (int n = 1; n <= 12; ++n) {
    term *= s2;
    sum += term / (2 * n + 1);
  }
  return 2 * sum + e * LN2_HIGH + e * LN2_LOW;
}

double pow(double x, double y) {
  if (y == 0) return 1;
  if (x <= 0) return 0;
  return exp(y * log(x));
}

double atan2(double y, double x) {
  if (x == 0 && y == 0) return 0;
  if (x > 0) return atan(y / x);
  if (x < 0) return y >= 0 ? atan(y / x) + PI : atan(y / x) - PI;
  return y > 0 ? PI / 2 : -PI / 2;
}

double acos(double x) {
  if (x >= 1) return 0;
  if (x <= -1) return PI;
  return atan2(std::sqrt((1 - x) * (1 + x)), x);
}

double hypot(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace dm
