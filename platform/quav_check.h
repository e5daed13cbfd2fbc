// The debug check: QUAV_CHECK(cond) stops the program when a rule that a comment states at a boundary is broken.
#pragma once

// Checks are compiled in when TARVEX_CHECKS is defined (the sanitizer build defines it) and out otherwise. A
// check that is out still compiles its condition (so names used only there stay used) but never evaluates it:
// a condition must have no side effects. A failed check prints the condition with its file and line (and, in a
// sanitizer build, the stack) to standard error and aborts. Use it for what callers must get right (an index
// below its count, a pointer that must not be null, a count that must not be negative), never for outside
// input: bad data gets its message and a refusal, not a check.
#if defined(TARVEX_CHECKS)
#include <cstdio>
#include <cstdlib>
#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define QUAV_CHECK_STACK() __sanitizer_print_stack_trace()
#endif
#endif
#ifndef QUAV_CHECK_STACK
#define QUAV_CHECK_STACK() ((void)0)
#endif

[[noreturn]] inline void quav_check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::fflush(stderr);
  QUAV_CHECK_STACK();
  std::abort();
}

#define QUAV_CHECK(cond) ((cond) ? (void)0 : quav_check_failed(#cond, __FILE__, __LINE__))
#define QUAV_CHECKS_ON 1
#else
#define QUAV_CHECK(cond) ((void)sizeof(!(cond)))
#define QUAV_CHECKS_ON 0
#endif
