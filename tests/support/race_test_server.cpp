// The race server of the multiplayer tests: its answers to each client datagram and its relay of states.
#include "support/race_test_server.h"

#include <algorithm>
#include <cstring>

#include "net/net_packets.h"

namespace {

// Low byte first whatever the host's order: 0x01020304 is appended as 04 03 02 01.
void put(std::vector<uint8_t>& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i)));
}

void queue(test_server* s, const udp_address& to, std::vector<uint8_t> d) {
  if (s->hostility.silent) return;
  // The cut comes before the padding, so both can act on one datagram: 20 bytes with cut_to 5 and
  // pad_to 9 leave as 5 real bytes and four 0xAA.
  if (s->hostility.cut_to >= 0 && int32_t(d.size()) > s->hostility.cut_to) d.resize(size_t(s->hostility.cut_to));
  if (s->hostility.pad_to >= 0 && int32_t(d.size()) < s->hostility.pad_to) d.resize(size_t(s->hostility.pad_to), 0xAA);
  // outbox and outbox_to run in parallel: entry i of one belongs to entry i of the other, so both
  // must grow, reverse and clear together.
  s->outbox.push_back(d);
  s->outbox_to.push_back(to);
  if (s->hostility.duplicate) {
    s->outbox.push_back(d);
    s->outbox_to.push_back(to);
  }
}

void flush(test_server* s) {
  if (s->hostility.reverse) {
    std::reverse(s->outbox.begin(), s->outbox.end());
    std::reverse(s->outbox_to.begin(), s->outbox_to.end());
  }
  for (size_t i = 0; i < s->outbox.size(); ++i)
    udp_send(s->socket, s->outbox[i].data(), int32_t(s->outbox[i].size()), s->outbox_to[i]);
  s->outbox.clear();
  s->outbox_to.clear();
}

// The pointer aims into the clients vector, so it holds only until a client is added or erased.
test_server_client* by_address(test_server* s, const udp_address& a) {
  for (test_server_client& c : s->clients)
    if (udp_same_address(c.address, a)) return &c;
  return nullptr;
}

// The lowest slot that neither a client nor a relayed rider holds; 160 means all are taken.
int32_t free_slot(const test_server* s) {
  for (int32_t slot = 0; slot < 160; ++slot) {
    bool used = false;
    for (const test_server_client& c : s->clients) used = used || c.slot == slot;
    for (const test_server_rider& r : s->riders) used = used || r.slot == slot;
    if (!used) return slot;
  }
  return 160;
}

// The fixed part is 37 bytes (type, four words, 20 hash bytes); the track name fills the rest
// without a terminator, its length given by the datagram's size.
void send_track(test_server* s, test_server_client& c) {
  std::vector<uint8_t> d = {4};
  for (uint32_t v : {s->race_id, s->time_limit, s->laps, s->start_tick}) put(d, v);
  d.insert(d.end(), s->track_hash, s->track_hash + 20);
  d.insert(d.end(), s->track.begin(), s->track.end());
  c.next_info_slot = 0;
  queue(s, c.address, d);
}

// The next rider after slot `after` in slot order (other clients and relayed riders), or none.
bool next_rider(const test_server* s, const test_server_client& c, int32_t after, int32_t* slot, std::string* info) {
  // 160 lies one past the last slot, so it loses to any real candidate and doubles as the "none"
  // result. With others in slots 1 and 5, after = -1 finds 1, 1 finds 5, and 5 finds none, leaving
  // info untouched.
  int32_t best = 160;
  for (const test_server_client& o : s->clients)
    if (&o != &c && o.slot > after && o.slot < best) best = o.slot, *info = o.rider_info;
  for (const test_server_rider& r : s->riders)
    if (r.slot > after && r.slot < best) best = r.slot, *info = r.rider_info;
  *slot = best;
  return best < 160;
}

// After a track or bike acknowledgment: the next rider's info, or the start when every one was sent.
void send_next(test_server* s, test_server_client& c, int32_t after) {
  // The place in the rider list comes from the client's acknowledgment, not from server state, so
  // a repeated acknowledgment just gets the same answer again.
  int32_t slot;
  std::string info;
  if (next_rider(s, c, after, &slot, &info)) {
    std::vector<uint8_t> d = {6};
    put(d, s->race_id);
    put(d, uint32_t(slot));
    d.insert(d.end(), info.begin(), info.end());
    queue(s, c.address, d);
    return;
  }
  std::vector<uint8_t> d = {8};
  put(d, s->race_id);
  int32_t gate = s->spectators ? 160 : c.start_gate;
  if (s->hostility.start_gate >= 0) gate = s->hostility.start_gate;
  put(d, uint32_t(gate));
  d.insert(d.end(), c.rider_info.begin(), c.rider_info.end());
  queue(s, c.address, d);
}

void answer(test_server* s, const uint8_t* d, int32_t n, const udp_address& from) {
  s->received.emplace_back(d, d + n);
  test_server_client* c = by_address(s, from);
  const uint8_t type = d[0];
  if (type == 0) {  // hello
    // A repeated hello from a known address skips the registration and gets the same slot and id
    // again.
    if (!c) {
      const int32_t slot = free_slot(s);
      if (int32_t(s->clients.size()) >= s->max_clients || slot >= 160) {
        queue(s, from, {1});
        return;
      }
      test_server_client fresh = {};
      fresh.address = from;
      fresh.slot = slot;
      fresh.id = 0x5a000000u + uint32_t(slot) * 7919u;
      // Taken before the push, so the first client gets gate 0 and the second gate 1.
      fresh.start_gate = int32_t(s->clients.size());
      s->clients.push_back(fresh);
      c = &s->clients.back();
    }
    std::vector<uint8_t> a = {2};
    put(a, uint32_t(c->slot));
    put(a, c->id);
    put(a, s->protocol_version);
    queue(s, from, a);
    return;
  }
  // Past the hello a sender must be registered and send at least 9 bytes; the word after those, at
  // offset 9, is the password proof, race id or sequence, depending on the type.
  if (!c || n < 9) return;
  const uint32_t value = n >= 13 ? net_get_u32(d + 9) : 0;
  switch (type) {
    case 3: {  // client info
      if (n < 41) return;
      c->rider_info.assign(reinterpret_cast<const char*>(d + 41), size_t(n - 41));
      c->proof = value;
      if (s->password && value != net_password_proof(s->password, c->id)) {
        queue(s, from, test_datagram(16, {}, "Wrong password"));
        return;
      }
      int32_t ready = 0;
      for (const test_server_client& o : s->clients) ready += o.rider_info.empty() ? 0 : 1;
      // With wait_for 2 the first client's info gets no answer; the second's sends the track to
      // both.
      if (ready < s->wait_for) return;
      if (s->start_delay) {
        s->start_tick = s->tick + s->start_delay;
        // Cleared so the start tick is fixed once: at tick 1 a delay of 300 gives 301, and later
        // client infos leave it there.
        s->start_delay = 0;
      }
      for (test_server_client& o : s->clients)
        if (!o.rider_info.empty() && !o.racing) send_track(s, o);
      return;
    }
    case 5:  // track ack
      if (value == s->race_id) send_next(s, *c, -1);
      return;
    case 7:  // bike ack
      // Bytes 13 to 16 name the slot being acknowledged; the walk goes on from the next higher
      // one.
      if (value == s->race_id && n >= 17) send_next(s, *c, int32_t(net_get_u32(d + 13)));
      return;
    case 9:  // ready
      if (value != s->race_id) return;
      c->racing = true;
      queue(s, from, test_datagram(10, {s->race_id, s->tick, 0}));
      return;
    case 11:  // state
      // 21 bytes before the frame plus its 39 make 60, the least that the copy below may read.
      if (value != s->race_id || n < 60) return;
      c->racing = true;
      c->has_state = true;
      c->state_tick = net_get_u32(d + 17);
      std::memcpy(c->frame, d + 21, 39);
      return;
    case 13: ++s->restart_requests; return;
    case 14:  // restart ack
      if (value == s->race_id) {
        // Stops the state relay to this client until it reports ready or sends a state for the new
        // race.
        c->racing = false;
        send_track(s, *c);
      }
      return;
    case 15:  // disconnect
      queue(s, from, {15});
      // The erase shifts later clients down and leaves c stale, so nothing may use it afterwards.
      s->clients.erase(s->clients.begin() + (c - s->clients.data()));
      return;
    case 17:  // reliable: acknowledged
      if (n >= 13) queue(s, from, test_datagram(18, {value}));
      return;
    default: return;
  }
}

}  // namespace

std::vector<uint8_t> test_datagram(uint8_t type, std::initializer_list<uint32_t> words, const std::string& tail) {
  std::vector<uint8_t> d = {type};
  for (uint32_t w : words) put(d, w);
  d.insert(d.end(), tail.begin(), tail.end());
  return d;
}

bool test_server_open(test_server* s) {
  s->socket = udp_open();
  if (s->socket < 0) return false;
  // Port 0 lets the system pick a free one, so servers of parallel tests don't collide.
  s->port = udp_bind_loopback(s->socket, 0);
  return s->port > 0;
}

void test_server_close(test_server* s) {
  if (s->socket >= 0) udp_close(s->socket);
  s->socket = -1;
}

void test_server_poll(test_server* s) {
  uint8_t buffer[2048];
  for (;;) {
    udp_address from;
    const int32_t n = udp_receive(s->socket, buffer, sizeof buffer, &from);
    if (n < 0) break;
    // An empty datagram is skipped, not taken as the end, because answer reads the type byte
    // unconditionally.
    if (n > 0) answer(s, buffer, n, from);
  }
  // One flush after the whole batch, so the reverse setting reorders answers across all datagrams
  // of this poll.
  flush(s);
}

void test_server_step(test_server* s, int32_t ticks) {
  s->tick += uint32_t(ticks);
  for (test_server_client& c : s->clients) {
    if (!c.racing) continue;
    std::vector<uint8_t> records;
    uint32_t count = 0;
    // Each record takes 47 bytes: slot 2, ping 1, a zero byte, tick 4, frame 39. After the 17-byte
    // header, two riders make a datagram of 111 bytes.
    auto add = [&](int32_t slot, uint32_t tick, const uint8_t* frame) {
      records.push_back(uint8_t(slot));
      records.push_back(uint8_t(slot >> 8));
      records.push_back(12);  // ping
      records.push_back(0);
      put(records, tick);
      records.insert(records.end(), frame, frame + 39);
      ++count;
    };
    for (const test_server_client& o : s->clients)
      if (&o != &c && o.has_state) add(o.slot, o.state_tick, o.frame);
    for (const test_server_rider& r : s->riders) add(r.slot, r.tick, r.frame);
    std::vector<uint8_t> d = {11};
    put(d, s->race_id);
    put(d, s->tick);
    put(d, c.has_state ? c.state_tick : 0);
    // A forced count changes this field alone; the records that follow stay as they are.
    put(d, s->hostility.state_count >= 0 ? uint32_t(s->hostility.state_count) : count);
    d.insert(d.end(), records.begin(), records.end());
    queue(s, c.address, d);
  }
  flush(s);
}

void test_server_send(test_server* s, int32_t i, const std::vector<uint8_t>& datagram) {
  // i is a position in clients, not a slot; the two can differ once a client has left.
  for (size_t k = 0; k < s->clients.size(); ++k)
    if (i < 0 || size_t(i) == k) queue(s, s->clients[k].address, datagram);
  flush(s);
}

void test_server_restart(test_server* s) {
  // Raised before sending, so acknowledgments and states still carrying the old race id no longer
  // match and are ignored.
  ++s->race_id;
  test_server_send(s, -1, test_datagram(14, {s->race_id}));
}

test_server_client* test_server_client_of(test_server* s, int32_t slot) {
  for (test_server_client& c : s->clients)
    if (c.slot == slot) return &c;
  return nullptr;
}

std::string test_server_name(const test_server& s) { return "127.0.0.1:" + std::to_string(s.port); }
