// The reliable messages' doors, doing nothing until their room arrives.
#include "net/net_doors.h"

namespace {
void no_datagram(const uint8_t*, int32_t) {}
void nothing() {}
}  // namespace

void (*net_reliable_receive)(const uint8_t* datagram, int32_t length) = no_datagram;
void (*net_reliable_tick)() = nothing;
void (*net_reliable_reset)() = nothing;
