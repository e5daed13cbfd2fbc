// Test helpers for drawing: a GL window for each test suite, probed, with a frame open; reading the pixels back.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/gl_probe.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_window.h"

constexpr int GL_TEST_SIZE = 64;  // the window and viewport are this many pixels square

// A window of its own for each GL test suite: created with its context current, a frame open and the driver
// probed; closed again when the suite ends, so suites that open windows of their own are not disturbed.
inline quav_window*& gl_test_window() {
  static quav_window* window = nullptr;
  return window;
}

inline void gl_test_window_open() {
  quav_window* window = quav_gl_window_create("Tarvex graphics test", GL_TEST_SIZE, GL_TEST_SIZE, 24, 0, 16, 0, 0);
  if (window && !quav_frame_begin(window)) {
    quav_gl_window_destroy(window);
    window = nullptr;
  }
  if (window) gl_probe();
  gl_test_window() = window;
}

inline void gl_test_window_close() {
  if (!gl_test_window()) return;
  quav_frame_end(gl_test_window());
  quav_gl_window_destroy(gl_test_window());
  gl_test_window() = nullptr;
}

class gl_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl_test_window_open(); }
  static void TearDownTestSuite() { gl_test_window_close(); }
  void SetUp() override {
    ASSERT_NE(gl_test_window(), nullptr);
    ASSERT_NE(gl_caps.has_fragment_shader, 0);
    ASSERT_NE(gl_caps.has_vertex_shader, 0);
    ASSERT_GE(texture_unit_count, 4);
    while (glGetError() != GL_NO_ERROR) {
    }
  }
};

// The RGB bytes of the whole viewport, bottom row first.
inline std::vector<uint8_t> read_pixels() {
  std::vector<uint8_t> pixels(GL_TEST_SIZE * GL_TEST_SIZE * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, GL_TEST_SIZE, GL_TEST_SIZE, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// The largest difference of one channel between two images.
inline int largest_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int d = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    if (d > most) most = d;
  }
  return most;
}
