// The host's modal message box with one OK button.
#pragma once

int host_display_available();                              // 1 when an X or Wayland display is named
void host_message_box(const char* title, const char* text); // shows the box and waits for OK
