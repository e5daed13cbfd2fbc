// The platform library's interned texts: one copy of each text, kept for the run.
#pragma once

// The unique copy of text (made on first sight), or null when memory runs out.
const char* quav_intern(const char* text);
