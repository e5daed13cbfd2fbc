// The platform library's log file, its error text and its control lines.
#pragma once
#include <cstdint>

// Writes one printf-style log line (the caller supplies the newline). A null format closes the log.
// The first call of the run opens the file named by QUAV_LOGFILE, or by a naming line "QUAV_LOGFILE=<path>".
// A format whose first byte is 0x13 is a control line ("\x13" "FLUSH", "\x13" "NOFLUSH") and is never written.
void quav_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "Error: %s\n" and makes text the last error; text must live for the whole run.
void quav_error(const char* text);
const char* quav_last_error();

// Closes the log and forgets that it was opened, as at process start (for tests that fork).
void quav_log_reset();

// How much the game logs beyond its errors: 0, 1 (--debug) or 2 (--super-debug). The entry point sets it.
extern int32_t verbose_level;
