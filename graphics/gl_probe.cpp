// The GL capability probe: driver strings, version numbers, extension flags and texture units.
#include "graphics/gl_probe.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "graphics/gl_ext.h"
#include "platform/quav_log.h"

int32_t gl_headless = 0;
int32_t no_vertex_arrays = 0;

gl_caps_record gl_caps = {};
int32_t texture_unit_count = 1;

namespace {

const char* driver_string(GLenum which) {
  const GLubyte* text = glGetString(which);
  return text ? reinterpret_cast<const char*>(text) : "NULL";
}

}  // namespace

int gl_extension_in_list(const char* list, const char* name) {
  // An empty name would match at every position, and one with a blank could match across two
  // words.
  if (!list || !name || !*name || std::strchr(name, ' ')) return 0;
  size_t length = std::strlen(name);
  // A hit inside a longer word must not end the search: for "GL_EXT_texture" in "GL_EXT_texture3D
  // GL_EXT_texture", the hit at 0 fails on the "3" and the one at 17 counts.
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
    // Testing for the list's start first keeps at[-1] from reading before it.
    bool starts_word = at == list || at[-1] == ' ';
    bool ends_word = at[length] == '\0' || at[length] == ' ';
    if (starts_word && ends_word) return 1;
  }
  return 0;
}

int gl_extension_supported(const char* name) {
  return gl_extension_in_list(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

void gl_probe() {
  gl_caps.vendor = driver_string(GL_VENDOR);
  gl_caps.renderer = driver_string(GL_RENDERER);
  gl_caps.version = driver_string(GL_VERSION);
  // "4.6.0" gives 4 and 6; "NULL" matches nothing and leaves both fields as they were, 0 from the
  // initialiser.
  std::sscanf(gl_caps.version, "%d.%d", &gl_caps.version_major, &gl_caps.version_minor);
  gl_caps.extensions = driver_string(GL_EXTENSIONS);

  gl_caps.has_generate_mipmap = gl_extension_supported("GL_SGIS_generate_mipmap");
  gl_caps.has_framebuffer_object = gl_extension_supported("GL_EXT_framebuffer_object");
  gl_caps.has_multitexture = gl_extension_supported("GL_ARB_multitexture");
  gl_caps.has_fragment_shader = gl_extension_supported("GL_ARB_fragment_shader");
  gl_caps.has_vertex_shader = gl_extension_supported("GL_ARB_vertex_shader");

  if (gl_caps.has_multitexture) {
    // Starts at 1 so that a query that writes nothing still leaves one unit.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    quav_log("%d texture units\n", units);
    texture_unit_count = units;
  }
  gl_ext_fetch();
}
