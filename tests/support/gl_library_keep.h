// Keeps the GL library loaded to the program's end, whatever closes its windows.
#pragma once
#include <dlfcn.h>

// Unloaded, the GL library takes the driver with it, whose thread storage the leak checker of the sanitizer build
// still walks at exit (and crashes on), and whose allocations it could no longer name. Pinned before any window
// (or after, for one already loaded); a library that is not there changes nothing.
inline void gl_library_keep() { dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE); }
