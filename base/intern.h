// The table of unique copies of names that live as long as the run.
#pragma once

// The stored copy equal to text, the same pointer for every equal text; never free or write through it.
const char* intern_string(const char* text);
