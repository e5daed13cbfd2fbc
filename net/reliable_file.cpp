// The file offered to the server: the console's "sendfile" request, and the parts sent once the server is ready,
// each a reliable "sendpart -" message, ended by the "namefile" message.
#include <cctype>
#include <cstring>
#include <string>

#include "base/message_line.h"
#include "base/stream.h"
#include "net/reliable.h"
#include "shell/shell_services.h"

file_transfer_record file_transfer = {};

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool name_char(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '.';
}

}  // namespace

void file_transfer_stop() {
  if (file_transfer.file) file_close(file_transfer.file);
  file_transfer.file = nullptr;
  file_transfer.name_text[0] = 0;
  file_transfer.requested = 0;
  file_transfer.send_ready = 0;
}

void reliable_send_file(const char* line) {
  const char* p = line;
  while (blank(*p)) ++p;
  while (*p && !blank(*p)) ++p;
  while (blank(*p)) ++p;
  const std::string name = p;
  bool ok = name.find("..") == std::string::npos;  // no way out of the folder either
  for (char c : name) ok = ok && name_char(c);
  if (!ok) {
    show_message("Filename may only contain alphanumeric characters, '_' or '.'");
    return;
  }
  if (name.size() > size_t(FILE_NAME_MAX)) {
    show_message("Filename too long");
    return;
  }
  if (file_transfer.file) {
    file_transfer_stop();
    show_message("Stopping previous transfer");
  }
  file_transfer.requested = 0;
  file_transfer.send_ready = 0;
  file_transfer.file = file_open(("@outgoing/" + name).c_str(), "rb");
  if (!file_transfer.file) {
    file_transfer.name_text[0] = 0;
    show_message("Can't open file");
    return;
  }
  std::snprintf(file_transfer.name_text, sizeof file_transfer.name_text, "namefile %s", name.c_str());
  if (net_client.socket == -1) {
    file_transfer_stop();  // never sent later, to a server not yet asked
    show_message("Not connected to server");
    return;
  }
  reliable_queue(REL_COMMAND, "sendfile", 8);
  file_transfer.requested = 1;
  file_transfer.next_part_time = 0;
  show_message("Sending file");
}

void file_transfer_tick() {
  file_transfer_record& t = file_transfer;
  if (!t.send_ready || !t.file || game_clock < t.next_part_time) return;
  if (reliable_state.file_parts_queued >= RELIABLE_FILE_WINDOW) return;  // wait for the server to take some
  t.next_part_time = game_clock + FILE_PART_SECONDS;
  uint8_t part[10 + NET_FILE_PART_SIZE];
  std::memcpy(part, "sendpart -", 10);
  const uint32_t n = stream_read(t.file, part + 10, NET_FILE_PART_SIZE);
  if (n > 0) {
    reliable_queue(REL_COMMAND, part, int32_t(10 + n));
    return;
  }
  const std::string name_text = t.name_text;
  file_transfer_stop();
  reliable_queue(REL_COMMAND, name_text.c_str(), int32_t(name_text.size()));
}
