// Single-precision rounding kept where floats are widened into doubles side by side: the build turns off the
// compiler's straight-line vectoriser, which on this compiler once kept the unrounded doubles there.
#include <gtest/gtest.h>

namespace {

struct three_floats {
  float x, y, z;
};

inline three_floats scaled(const double* a) { return {float(a[0] * 1.1), float(a[1] * 1.3), float(a[2] * 1.7)}; }

__attribute__((noinline)) void widened(double* out, const double* a) {
  const three_floats v = scaled(a);
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

}  // namespace

TEST(FloatRounding, FloatsWidenedSideBySideKeepTheirSinglePrecisionValues) {
  volatile double given[3] = {0.123456789012345, 0.987654321098765, 0.5555555555555};
  const double a[3] = {given[0], given[1], given[2]};
  const double by[3] = {1.1, 1.3, 1.7};
  double out[3];
  widened(out, a);
  for (int i = 0; i < 3; ++i) {
    volatile float rounded = float(a[i] * by[i]);
    EXPECT_EQ(out[i], double(rounded)) << "component " << i;
  }
}
