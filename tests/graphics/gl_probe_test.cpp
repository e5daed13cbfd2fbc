// The GL capability probe: whole-word extension names, and a real probe inside the first frame of a GL window.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "graphics/gl_ext.h"
#include "graphics/gl_probe.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_time.h"
#include "support/child_process.h"
#include "support/fresh_process.h"
#include "support/log_text.h"

namespace {

// The stream operator gives readable case names in test reports and prints "(none)" for a null
// list, which must not be streamed as a string.
struct ExtensionCase {
  const char* list;
  const char* name;
  int found;
  friend std::ostream& operator<<(std::ostream& out, const ExtensionCase& c) {
    return out << c.name << " in \"" << (c.list ? c.list : "(none)") << "\": " << c.found;
  }
};

class ExtensionWords : public testing::TestWithParam<ExtensionCase> {};

}  // namespace

TEST_P(ExtensionWords, MatchOnlyWholeWords) {
  const ExtensionCase& c = GetParam();
  EXPECT_EQ(gl_extension_in_list(c.list, c.name), c.found) << '"' << c.list << "\" / " << c.name;
}

// The longer word comes first on purpose: "GL_ARB_multitexture" is found at offset 0 but followed
// by "_x", and the real word starts at offset 22. A search that gave up after the first hit would
// miss it.
constexpr const char* kList = "GL_ARB_multitexture_x GL_ARB_multitexture GL_EXT_framebuffer_objectY";

// An empty name must not match either, even in a list that ends with a blank.
INSTANTIATE_TEST_SUITE_P(
    Lists, ExtensionWords,
    testing::Values(ExtensionCase{kList, "GL_ARB_multitexture", 1},          // second occurrence is the word
                    ExtensionCase{kList, "GL_EXT_framebuffer_object", 0},    // only as the start of a longer word
                    ExtensionCase{kList, "multitexture", 0},                 // only as the end of one
                    ExtensionCase{"GL_A GL_B", "GL_B", 1}, ExtensionCase{"GL_A GL_B", "GL_A", 1},
                    ExtensionCase{"GL_A", "GL_A", 1}, ExtensionCase{"XGL_A GL_AB", "GL_A", 0},
                    ExtensionCase{"GL_A GL_B", "GL_A GL_B", 0},              // a name with a blank never is one
                    ExtensionCase{"GL_A ", "", 0}, ExtensionCase{nullptr, "GL_A", 0}));

// The probe, run in a fresh process with the log going to a file.
TEST(GlProbe, DISABLED_InsideTheFirstFrame) {
  quav_window* window = quav_gl_window_create("Tarvex", 64, 64, 16, 0, 16, 0, 0);
  ASSERT_NE(window, nullptr);
  quav_frame_surface* frame = nullptr;
  // quav_frame_begin can return null, so it is tried up to 162 times with a pause after each
  // failure; if no try succeeds, frame is still null and the ASSERT below stops the test.
  for (int tries = 0; tries < 162 && !(frame = quav_frame_begin(window)); ++tries) quav_sleep(0, 62500);
  ASSERT_NE(frame, nullptr);
  // This holds only in a process where no earlier test has probed, because gl_caps is global.
  EXPECT_EQ(gl_caps.vendor, nullptr);  // nothing before the probe
  gl_probe();
  for (const char* text : {gl_caps.vendor, gl_caps.renderer, gl_caps.version, gl_caps.extensions}) {
    ASSERT_NE(text, nullptr);
    EXPECT_STRNE(text, "NULL");
  }
  EXPECT_GE(gl_caps.version_major, 1);
  // Only the front of the version string is compared: for major 4 and minor 6 the length is 1 + 1
  // + 1, so "4.6" must equal its first three characters, and whatever the driver adds after them
  // is ignored.
  EXPECT_EQ(std::to_string(gl_caps.version_major) + "." + std::to_string(gl_caps.version_minor),
            std::string(gl_caps.version).substr(0, std::to_string(gl_caps.version_major).size() + 1 +
                                                       std::to_string(gl_caps.version_minor).size()));
  // Each flag must agree with the whole-word search tested above, run on the extension string that
  // the probe stored.
  EXPECT_EQ(gl_caps.has_multitexture, gl_extension_in_list(gl_caps.extensions, "GL_ARB_multitexture"));
  EXPECT_EQ(gl_caps.has_framebuffer_object, gl_extension_in_list(gl_caps.extensions, "GL_EXT_framebuffer_object"));
  EXPECT_EQ(gl_caps.has_vertex_shader, gl_extension_in_list(gl_caps.extensions, "GL_ARB_vertex_shader"));
  EXPECT_EQ(gl_caps.has_fragment_shader, gl_extension_in_list(gl_caps.extensions, "GL_ARB_fragment_shader"));
  EXPECT_EQ(gl_caps.has_generate_mipmap, gl_extension_in_list(gl_caps.extensions, "GL_SGIS_generate_mipmap"));
  // The driver under test offers all five, with at least the four units the GLSL programs need.
  EXPECT_EQ(gl_caps.has_multitexture + gl_caps.has_framebuffer_object + gl_caps.has_vertex_shader +
                gl_caps.has_fragment_shader + gl_caps.has_generate_mipmap,
            5);
  EXPECT_GE(texture_unit_count, 4);

  // The entry points the game calls, and they work: a framebuffer name comes and goes.
  for (auto* p : {reinterpret_cast<void (*)()>(qglActiveTextureARB), reinterpret_cast<void (*)()>(qglClientActiveTextureARB),
                  reinterpret_cast<void (*)()>(qglMultiTexCoord4fvARB), reinterpret_cast<void (*)()>(qglGenFramebuffersEXT),
                  reinterpret_cast<void (*)()>(qglGenerateMipmapEXT), reinterpret_cast<void (*)()>(qglUseProgramObjectARB),
                  reinterpret_cast<void (*)()>(qglGetVertexAttribPointervARB)})
    EXPECT_NE(p, nullptr);
  GLuint fbo = 0;
  qglGenFramebuffersEXT(1, &fbo);
  EXPECT_NE(fbo, 0u);
  qglDeleteFramebuffersEXT(1, &fbo);
  // Unit 1 is chosen because it differs from the default unit 0, so reading it back proves that
  // the call took effect. Unit 0 is then selected again.
  qglActiveTextureARB(GL_TEXTURE1_ARB);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
  EXPECT_EQ(active, GL_TEXTURE1_ARB);
  qglActiveTextureARB(GL_TEXTURE0_ARB);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The frame is closed while its window still exists.
  EXPECT_NE(quav_frame_end(window), 0);
  quav_gl_window_destroy(window);
  std::printf("texture units: %d\n", texture_unit_count);
}

TEST(GlProbe, FillsTheCapsInsideTheFirstFrameAndLogs) {
  std::string dir = scratch_dir("gl_probe");
  std::string log = dir + "/log.txt";
  // The disabled test is started by name in a child process, where gl_caps is still empty and the
  // log variable is set from the start. Its log is read after it has ended, so the closing
  // messages are there too.
  ASSERT_EQ(run_test_in_fresh_process("GlProbe.DISABLED_InsideTheFirstFrame", {"QUAV_LOGFILE=" + log}), 0);
  std::string text = replace_log_prefixes(read_whole_file(log), "|");
  size_t at = 0;
  // Each search starts where the last line was found, so the messages must appear in this order,
  // with others allowed between them. The "|" that replaces the log prefix ties a text to the
  // start of a message; " texture units" lacks it because a varying number comes before.
  for (const char* line : {"|Options:\n", "| threaded: [off]\n", "|Creating window\n", "|Choosing pixel format\n",
                           "|Setting pixel format ", "|Creating OpenGL context\n", " texture units\n",
                           "|Deleting OpenGL context\n", "|Destroying window\n", "|Window shutdown complete\n"}) {
    size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- log:\n" << text;
    at = found;
  }
}
