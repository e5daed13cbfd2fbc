// The message box: formatted text to standard error and the log, and on screen when a display allows it.
#include "platform/quav_message_box.h"

#include <cstdarg>
#include <cstdio>

#include "platform/host/host_message_box.h"
#include "platform/quav_log.h"
#include "platform/quav_options.h"

int quav_message_box(const char* title, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", title, text);
  std::fflush(stderr);
  quav_log("Message box \"%s\": %s\n", title, text);
  if (host_display_available() && quav_option_bool("messagebox", 1)) host_message_box(title, text);
  return 1;
}
