// The modal message box with one OK button; its text also goes to standard error and the log.
#pragma once

// Formats at most 1023 characters and shows them under the title. The box itself appears only when a
// display exists and the option "messagebox" is not off. Returns 1 (OK).
int quav_message_box(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
