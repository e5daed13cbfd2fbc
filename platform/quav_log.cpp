// The platform log file: naming on the first line, time-stamped lines, control lines and flushing.
#include "platform/quav_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/host/host_file.h"
#include "platform/quav_time.h"

int32_t verbose_level = 0;

namespace {

FILE* log_file = nullptr;         // the open log, or null (no file named, or the open failed, or closed)
bool log_opened = false;          // set by the first call of the run, never cleared
bool log_flushing = true;         // while set, every line is flushed and committed to disk
const char* last_error = "Unknown";

// Lines from the game, window and audio threads are written whole, one at a time.
std::recursive_mutex& log_lock() {
  static std::recursive_mutex m;
  return m;
}

void log_write(const char* format, va_list args) {
  if (format[0] == '\x13') {
    if (std::strcmp(format + 1, "FLUSH") == 0)
      log_flushing = true;
    else if (std::strcmp(format + 1, "NOFLUSH") == 0)
      log_flushing = false;
    return;
  }
  if (!log_file) return;
  int32_t seconds, microseconds;
  quav_time(&seconds, &microseconds);
  uint32_t s = static_cast<uint32_t>(seconds);
  std::fprintf(log_file, "[%u:%02u:%02u.%02d] ", s / 3600, (s / 60) % 60, s % 60, microseconds / 10000);
  std::vfprintf(log_file, format, args);
  if (log_flushing) {
    std::fflush(log_file);
    host_file_commit(log_file);
  }
}

void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  log_write(format, args);
  va_end(args);
}

// The first call of the run opens the file; returns true when this call only named the file.
bool log_open(const char* format) {
  const char* name = std::getenv("QUAV_LOGFILE");
  const char* flags = std::getenv("QUAV_LOGFILE_FLAGS");
  bool naming = std::strncmp(format, "QUAV_LOGFILE=", 13) == 0;
  if (!name && naming) name = format + 13;
  if (name) {
    const char* mode = "w";
    if (name[0] == '>') {
      ++name;
      if (name[0] == '>') {
        ++name;
        mode = "a";
      }
    }
    if (flags) mode = flags;
    log_file = std::fopen(name, mode);
  }
  log_opened = true;
  log_line("Logfile \"%s\" opened\n", name ? name : "");
  log_line("QUAV 0.31\n");
  return naming;
}

}  // namespace

void quav_log(const char* format, ...) {
  std::lock_guard<std::recursive_mutex> hold(log_lock());
  if (!format) {
    if (log_file) std::fclose(log_file);
    log_file = nullptr;
    return;
  }
  if (!log_opened && log_open(format)) return;
  if (std::strncmp(format, "QUAV_LOGFILE=", 13) == 0) {
    // A file name may hold "%": a late naming line is written as text, never used as a format.
    log_line("%s", format);
    return;
  }
  va_list args;
  va_start(args, format);
  log_write(format, args);
  va_end(args);
}

void quav_error(const char* text) {
  quav_log("Error: %s\n", text);
  last_error = text;
}

const char* quav_last_error() { return last_error; }

void quav_log_reset() {
  std::lock_guard<std::recursive_mutex> hold(log_lock());
  if (log_file) std::fclose(log_file);
  log_file = nullptr;
  log_opened = false;
  log_flushing = true;
  last_error = "Unknown";
}
