// The storage of the extension entry points and their fetch through the platform's GL lookup.
#include "graphics/gl_ext.h"

#include "platform/quav_gl_window.h"

#define GL_ENTRY_POINT_DEFINE(type, name) type q##name = nullptr;
GL_ENTRY_POINT_TABLE(GL_ENTRY_POINT_DEFINE)
#undef GL_ENTRY_POINT_DEFINE

void gl_ext_fetch() {
#define GL_ENTRY_POINT_FETCH(type, name) q##name = reinterpret_cast<type>(quav_gl_proc_address(#name));
  GL_ENTRY_POINT_TABLE(GL_ENTRY_POINT_FETCH)
#undef GL_ENTRY_POINT_FETCH
}
