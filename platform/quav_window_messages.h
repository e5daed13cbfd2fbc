// The window's messages: what each host event does to the window and its event ring.
#pragma once
#include <cstdint>

struct quav_window;
struct host_event;

// Places in the event ring that handling the message takes.
int32_t quav_window_message_entries(const host_event& event);

// Handles one message of the window (its window procedure).
void quav_window_message(quav_window* window, const host_event& event);
