// Keeps the console's and the client's reliable doors for one test and puts them back afterwards, so a test that
// installs the reliable messages leaves the next one the doors it found.
#pragma once
#include "net/net_doors.h"
#include "shell/console_services.h"

struct reliable_doors_kept {
  decltype(net_queue_reliable) queue = net_queue_reliable;
  decltype(net_send_file) send_file = net_send_file;
  decltype(net_reliable_receive) receive = net_reliable_receive;
  decltype(net_reliable_tick) tick = net_reliable_tick;
  decltype(net_reliable_reset) reset = net_reliable_reset;
  void restore() const {
    net_queue_reliable = queue;
    net_send_file = send_file;
    net_reliable_receive = receive;
    net_reliable_tick = tick;
    net_reliable_reset = reset;
  }
};
