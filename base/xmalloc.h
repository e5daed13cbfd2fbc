// Allocation that ends the run in an orderly way when memory is exhausted.
#pragma once
#include <cstddef>

// Fresh, uninitialised memory; never null (the out-of-memory stop ends the run instead).
void* xmalloc(size_t bytes);

// Closes the audio output and the window when open, shows "Out of virtual memory" and exits with code 1.
[[noreturn]] void out_of_memory_stop();

// The allocator behind xmalloc; tests replace it to make allocation fail.
extern void* (*xmalloc_allocator)(size_t bytes);
