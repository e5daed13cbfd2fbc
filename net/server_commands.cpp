// What the server tells the client through reliable messages: its text commands (arcade physics, the off-course
// test, the knock-out table, the file transfer's answers) and the gate crossings of the other riders.
#include <cstring>

#include "base/message_line.h"
#include "bike/bike_crash.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "net/net_client.h"
#include "net/net_packets.h"
#include "net/reliable.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/text_numbers.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// After leading blanks, word followed by a blank or the end: the text after the word, else null.
const char* after_word(const char* text, const char* word) {
  while (blank(*text)) ++text;
  const size_t n = std::strlen(word);
  if (std::strncmp(text, word, n) || (text[n] && !blank(text[n]))) return nullptr;
  return text + n;
}

// "name %f": the number after the literal name (blanks before it skipped), finite only.
bool named_number(const char* text, const char* name, float* value) {
  const size_t n = std::strlen(name);
  return !std::strncmp(text, name, n) && text_scan_float(text + n, value);
}

// The next decimal integer as "%d" reads it, with p moved past it.
bool next_int(const char** p, int32_t* value) {
  if (!text_scan_int(*p, value)) return false;
  const char* q = *p;
  while (blank(*q)) ++q;
  if (*q == '+' || *q == '-') ++q;
  while (*q >= '0' && *q <= '9') ++q;
  *p = q;
  return true;
}

}  // namespace

void net_server_command(const char* text) {
  float value;
  if (!std::strcmp(text, "no_arcade")) {
    net_session.arcade_forbidden = 1;
    server_no_arcade = 1;
    if (arcade_setting.index == 1) show_message("Arcade physics disabled");
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (rider_slots[s] && rider_control[s] == CONTROL_LOCAL) bike_set_arcade(rider_slots[s], 0);
  } else if (named_number(text, "off_course_bias", &value)) {
    off_course_bias = value;
  } else if (named_number(text, "off_course_scale", &value)) {
    off_course_scale = value;
  } else if (const char* numbers = after_word(text, "knockout")) {
    int32_t last = 0;
    bool reading = true;
    for (int32_t& entry : knockout_table) {
      if (reading) reading = next_int(&numbers, &last);
      entry = last;
    }
  } else if (!std::strcmp(text, "sendready")) {
    if (file_transfer.requested) file_transfer.send_ready = 1;  // only the answer to our own request
  } else if (after_word(text, "senddenied")) {
    show_message("Send file denied");
    file_transfer_stop();
  }
}

void net_apply_gate_events(const uint8_t* payload, int32_t length) {
  if (length < 8 || net_get_u32(payload) != net_session.race_id) return;
  const uint32_t count = net_get_u32(payload + 4);
  const uint32_t records = uint32_t(length - 8) / 12;
  for (uint32_t i = 0; i < count && i < records; ++i) {
    const uint8_t* r = payload + 8 + 12 * i;
    const uint32_t slot = net_get_u32(r), gate = net_get_u32(r + 4), tick = net_get_u32(r + 8);
    if (slot >= uint32_t(MAX_RIDERS) || int32_t(slot) == net_client.own_slot || !rider_slots[slot]) continue;
    if (gate >= uint32_t(INT32_MAX)) continue;  // no step the race can reach
    rider_set_gate_time(rider_slots[slot], int32_t(gate), int32_t(tick));
    rider_truncate_gates(rider_slots[slot], int32_t(gate) + 1);
  }
  race_update_results();
}
