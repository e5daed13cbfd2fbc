// Storage of the console's doors to the multiplayer client; they do nothing until the client is installed.
#include "shell/console_services.h"

namespace {
void no_queue(int32_t, const void*, int32_t) {}
void no_file(const char*) {}
}  // namespace

void (*net_queue_reliable)(int32_t kind, const void* payload, int32_t length) = no_queue;
void (*net_send_file)(const char* line) = no_file;
