// Which triangles the riders' batch may leave out as covering no pixel: only those whose box holds no pixel centre
// of the viewport, whatever their size, and never one that touches a centre.
#include <gtest/gtest.h>

#include "scene/rider_batch.h"

namespace {

struct centre_case {
  const char* what;
  float a[2], b[2], c[2];
  bool misses;
};

TEST(RiderBatch, TrianglesMissingEveryPixelCentre) {
  const float viewport[4] = {0, 0, 64, 48};
  const centre_case cases[] = {
      {"inside one pixel", {10.6f, 20.6f}, {10.9f, 20.6f}, {10.7f, 20.9f}, true},
      {"around a centre", {10.2f, 20.2f}, {10.9f, 20.3f}, {10.4f, 20.9f}, false},
      {"between two rows, across many columns", {3.0f, 7.6f}, {30.0f, 7.7f}, {15.0f, 8.4f}, true},
      {"between two columns, down many rows", {7.6f, 3.0f}, {7.65f, 40.0f}, {8.4f, 20.0f}, true},
      {"a corner on a centre", {5.5f, 5.5f}, {5.9f, 5.7f}, {5.8f, 5.95f}, false},
      {"within the margin of a centre", {5.54f, 5.54f}, {5.9f, 5.7f}, {5.8f, 5.95f}, false},
      {"a large one", {0.0f, 0.0f}, {40.0f, 0.0f}, {0.0f, 30.0f}, false},
      {"left of the viewport", {-30.0f, 5.0f}, {-0.6f, 5.0f}, {-10.0f, 30.0f}, true},
      {"above the viewport", {5.0f, 48.6f}, {40.0f, 60.0f}, {20.0f, 90.0f}, true},
      {"over the last column", {63.2f, 5.0f}, {63.8f, 5.0f}, {63.5f, 9.0f}, false},
      {"past the last column", {64.2f, 5.0f}, {70.0f, 5.0f}, {66.0f, 9.0f}, true},
      {"across the viewport's edge", {-5.0f, 5.0f}, {0.7f, 5.0f}, {0.0f, 9.0f}, false},
  };
  for (const centre_case& t : cases) {
    EXPECT_EQ(triangle_misses_pixel_centres(t.a, t.b, t.c, viewport), t.misses) << t.what;
    // The corners' order and winding do not matter.
    EXPECT_EQ(triangle_misses_pixel_centres(t.c, t.b, t.a, viewport), t.misses) << t.what << ", turned over";
  }
  // A viewport away from the window's corner moves its centres with it.
  const float moved[4] = {100, 200, 164, 248};
  const float a[2] = {100.2f, 200.2f}, b[2] = {100.9f, 200.3f}, c[2] = {100.4f, 200.9f};
  EXPECT_FALSE(triangle_misses_pixel_centres(a, b, c, moved));
  EXPECT_TRUE(triangle_misses_pixel_centres(a, b, c, viewport));
}

}  // namespace
