// Recursive mutexes guarding the window, the event queue and the audio output.
#pragma once

struct quav_mutex;

quav_mutex* quav_mutex_create();      // unowned; null when it cannot be made
int quav_mutex_lock(quav_mutex* m);   // waits without limit; 1 once held
void quav_mutex_unlock(quav_mutex* m);
void quav_mutex_close(quav_mutex* m); // null does nothing
