// The GL capability record: the driver's strings, its version, five extension flags and the texture unit count.
#pragma once
#include <cstdint>

struct gl_caps_record {
  const char* extensions;           // the driver's extension string, or "NULL" when it gives none; null before the probe
  const char* version;              // GL_VERSION, or "NULL"; null before the probe
  const char* renderer;             // GL_RENDERER, or "NULL"; null before the probe
  const char* vendor;               // GL_VENDOR, or "NULL"; null before the probe
  int32_t version_minor;            // from version read as "major.minor"; 0 when it does not read
  int32_t version_major;
  int32_t has_multitexture;         // 1 when "GL_ARB_multitexture" is offered, else 0
  int32_t has_vertex_shader;        // "GL_ARB_vertex_shader"
  int32_t has_fragment_shader;      // "GL_ARB_fragment_shader"
  int32_t has_generate_mipmap;      // "GL_SGIS_generate_mipmap"
  int32_t has_framebuffer_object;   // "GL_EXT_framebuffer_object"
};

// Filled once by gl_probe and read-only afterwards. The strings are the driver's own storage.
extern gl_caps_record gl_caps;

// Fixed-function texture units; 1 unless the driver offers multitexture, then its reported count.
extern int32_t texture_unit_count;

// Reads the driver's strings, sets the flags, counts the texture units and fetches the entry points.
// Needs a current GL context; called once, inside the first drawable frame.
void gl_probe();

// 1 when name is a whole blank-separated word of the driver's extension string (read afresh), else 0.
int gl_extension_supported(const char* name);

// The same whole-word test over a given list; null list or an empty name or a name with a blank gives 0.
int gl_extension_in_list(const char* list, const char* name);

// 1 in a process that opens no window and draws nothing (a race run headless): the loaders keep every record they
// make, but texture uploads hand out names of their own without reaching GL and models compile no display lists.
// 0 in the game and wherever a GL context is current.
extern int32_t gl_headless;

extern int32_t no_vertex_arrays;  // 1 for "--novertexarrays": models and the ground are sent vertex by vertex
