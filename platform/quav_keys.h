// Key names: the special names, the system's name of each scan code, the built-in names, and lookups both ways.
#pragma once
#include <cstdint>

// Like strcmp, but white space and "_" count as a blank and upper-case letters as lower case.
int quav_name_compare(const char* a, const char* b);

// The code of a key, mouse button or the close request named by name (also "0x1f"-style scan codes up to
// 0x1ff); 1 with the code, else 0.
int quav_key_lookup(int32_t* code, const char* name);

// The interned display name of a special or key code, which quav_key_lookup reads back to the same code;
// null for any other code.
const char* quav_key_name(int32_t code);
