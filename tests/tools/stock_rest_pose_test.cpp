// A picture of the stock bike and rider drawn in their rest pose with their skins, saved among the test outputs
// (test-outputs/StockRestPose.png in the build folder).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bike/stock_bike.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/model_cache.h"
#include "graphics/model_draw.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"
#include "stock_fixture.h"

namespace {

// A camera at eye looking at target, y up, as the model-view matrix.
void look_at(const float eye[3], const float target[3]) {
  float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (float& v : f) v /= fl;
  // The cross product of f and the up axis (0, 1, 0), so s = (-f[2], 0, f[0]). A view straight up
  // or down gives it zero length and the division below fails, so eye and target must differ in x
  // or z.
  float s[3] = {f[1] * 0 - f[2] * 1, f[2] * 0 - f[0] * 0, f[0] * 1 - f[1] * 0};
  float sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (float& v : s) v /= sl;
  // Already of unit length, since s and f are unit vectors at right angles.
  float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  // Column by column, as OpenGL reads it: the rows are s, u and -f, because eye space looks down
  // its negative z axis.
  float m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
  glLoadMatrixf(m);
  glTranslatef(-eye[0], -eye[1], -eye[2]);
}

const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The ASSERT returns from this helper only, and the calling test goes on to the next body. It
// comes before glPushMatrix, so a missing model leaves the matrix stack balanced.
void draw_rigid(const char* model, texture_id texture, const float position[3], const float eye[3]) {
  model_record* m = model_load(model);
  ASSERT_NE(m, nullptr) << model;
  glBindTexture(GL_TEXTURE_2D, texture);
  glPushMatrix();
  glTranslatef(position[0], position[1], position[2]);
  model_draw_rigid(m, eye, position, IDENTITY);
  glPopMatrix();
}

using StockRestPose = stock_test;

TEST_F(StockRestPose, BikeAndRiderAreDrawnAndSaved) {
  const stock_bike& b = stock_bike_table[0];
  fonts_load();  // the number plate is drawn in the plate digits
  texture_id skin = texture_load(b.bike_texture), wheels = texture_load(b.wheels_texture);
  texture_id gear = texture_load(b.rider_body_texture), helmet = texture_load(b.head_texture);
  const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  texture_id plate = texture_from_mask("47", 128, 128, white, black);
  ASSERT_TRUE(skin && wheels && gear && helmet && plate);

  glViewport(0, 0, STOCK_TEST_WIDTH, STOCK_TEST_HEIGHT);
  // As bytes about 50, 153, 204, which none of the three colour counts at the end takes in.
  glClearColor(0.196078f, 0.6f, 0.8f, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  float aspect = float(STOCK_TEST_WIDTH) / STOCK_TEST_HEIGHT;
  // Half the height over the near distance is 0.25 / 0.5, a vertical field of view of about 53
  // degrees.
  glFrustum(-0.25 * aspect, 0.25 * aspect, -0.25, 0.25, 0.5, 200);
  glMatrixMode(GL_MODELVIEW);
  const float eye[3] = {11, 5.5f, -1.5f}, target[3] = {0, 2.8f, 3.6f};
  look_at(eye, target);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  const float sun[4] = {0.55f, 0.72f, -0.42f, 0}, light[4] = {1, 0.96f, 0.88f, 1}, ambient[4] = {0.45f, 0.45f, 0.5f, 1};
  // OpenGL transforms a light's position by the model-view matrix of the moment, so this must
  // follow look_at for the sun to stay fixed in the world. The fourth component 0 makes it a
  // direction.
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light);
  glLightfv(GL_LIGHT0, GL_SPECULAR, light);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  const float material[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, material);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The ground under the wheels.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  // Unlit and untextured, this reaches the picture as about 102, 128, 77, again outside all three
  // counts.
  glColor3f(0.4f, 0.5f, 0.3f);
  glNormal3f(0, 1, 0);
  // Counter-clockwise seen from above, or face culling would drop the ground.
  glBegin(GL_QUADS);
  glVertex3f(-20, -0.08f, -20);
  glVertex3f(-20, -0.08f, 30);
  glVertex3f(20, -0.08f, 30);
  glVertex3f(20, -0.08f, -20);
  glEnd();
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);

  // Every body in its build pose, as the bike stands before the race puts it on a gate.
  draw_rigid(b.frame_model, skin, b.frame_pos, eye);
  draw_rigid(b.fork_upper_model, skin, b.fork_upper_pos, eye);
  draw_rigid(b.fork_lower_model, skin, b.fork_lower_pos, eye);
  draw_rigid(b.swingarm_model, skin, b.swingarm_pos, eye);
  draw_rigid(b.front_wheel_model, wheels, b.front_wheel_pos, eye);
  draw_rigid(b.rear_wheel_model, wheels, b.rear_wheel_pos, eye);
  draw_rigid(b.side_plates_model, plate, b.frame_pos, eye);
  draw_rigid(b.front_plate_model, plate, b.fork_upper_pos, eye);
  // The rider in the rest pose: every bone at its rest centre, unturned.
  float centres[27], rotations[81];
  // Bone i fills centres from 3 * i and rotations from 9 * i: bone 8 takes 24 to 26 and 72 to 80.
  for (int i = 0; i < 9; ++i) {
    for (int k = 0; k < 3; ++k) centres[3 * i + k] = b.rest_pose[i][k];
    for (int k = 0; k < 9; ++k) rotations[9 * i + k] = IDENTITY[k];
  }
  for (const char* name : {b.rider_body_model, b.rider_plate_model}) {
    model_record* m = model_load(name);
    ASSERT_NE(m, nullptr) << name;
    // Compares pointers, not text, which works because name is copied from that same field.
    glBindTexture(GL_TEXTURE_2D, name == b.rider_body_model ? gear : plate);
    glPushMatrix();
    glTranslatef(b.rider_pos[0], b.rider_pos[1], b.rider_pos[2]);
    model_draw(m, eye, b.rider_pos, IDENTITY, centres, centres, rotations, 9);
    glPopMatrix();
  }
  const float neck[3] = {b.rider_pos[0], b.rider_pos[1] + 1.22f, b.rider_pos[2] + 0.01f};
  draw_rigid(b.head_model, helmet, neck, eye);
  glFinish();
  // SetUp drained older errors, so one found here comes from this test.
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  std::vector<uint8_t> pixels(size_t(STOCK_TEST_WIDTH) * STOCK_TEST_HEIGHT * 3);
  // Rows without padding, as the pixel index below expects. At 512 wide a row is 1536 bytes, a
  // multiple of the default 4 anyway; other widths may depend on this.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, STOCK_TEST_WIDTH, STOCK_TEST_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  std::string folder = std::string(TARVEX_BINARY_DIR) + "/test-outputs";
  std::filesystem::create_directories(folder);
  // Saved before the colours are counted, so a failed count still leaves a picture to look at.
  EXPECT_EQ(png_write_rgb((folder + "/StockRestPose.png").c_str(), pixels.data(), STOCK_TEST_WIDTH,
                          STOCK_TEST_HEIGHT),
            1);

  // The bike's red plastics, the rider's orange gear and the black tyres show in the middle of the picture.
  int red = 0, orange = 0, dark = 0;
  // Rows 48 to 335 and columns 64 to 447. The band is symmetric, so it doesn't matter that
  // glReadPixels gives the bottom row first.
  for (int y = STOCK_TEST_HEIGHT / 8; y < STOCK_TEST_HEIGHT * 7 / 8; ++y)
    for (int x = STOCK_TEST_WIDTH / 8; x < STOCK_TEST_WIDTH * 7 / 8; ++x) {
      const uint8_t* p = &pixels[(size_t(y) * STOCK_TEST_WIDTH + size_t(x)) * 3];
      // No pixel counts twice: red needs green below 50, orange above 60, and dark needs red below
      // 40. So 200, 30, 30 is red and 200, 100, 30 orange.
      if (p[0] > 120 && p[1] < 50 && p[2] < 50) ++red;
      if (p[0] > 150 && p[1] > 60 && p[1] < 140 && p[2] < 50) ++orange;
      if (p[0] < 40 && p[1] < 40 && p[2] < 40) ++dark;
    }
  // 300 of the band's 110592 pixels is under 0.3 percent, enough to show a part is drawn and
  // textured without fixing its exact size.
  EXPECT_GT(red, 300);
  EXPECT_GT(orange, 300);
  EXPECT_GT(dark, 300);
}

}  // namespace
