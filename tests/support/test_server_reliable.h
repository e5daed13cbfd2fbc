// The race server's side of the reliable messages for the multiplayer tests: it numbers and resends its own messages
// until the client acknowledges them, acknowledges and delivers the client's in order, answers a file offer and
// puts the offered file together; and a link between the two that loses, repeats and reorders datagrams.
// Test code only.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using datagram_bytes = std::vector<uint8_t>;

inline void put_u32(datagram_bytes* d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d->push_back(uint8_t(v >> (8 * i)));
}
inline uint32_t get_u32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// SPKT_RELIABLE and SPKT_ACK as the server writes them.
inline datagram_bytes server_reliable(uint32_t sequence, uint8_t kind, const std::string& payload) {
  datagram_bytes d = {17};
  put_u32(&d, sequence);
  d.push_back(kind);
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}
inline datagram_bytes server_ack(uint32_t sequence) {
  datagram_bytes d = {18};
  put_u32(&d, sequence);
  return d;
}

// One client's reliable messages as the server keeps them.
struct reliable_peer {
  uint32_t slot = 0, id = 0;         // what the client's datagrams must carry
  int32_t foreign = 0;               // datagrams that carried another slot or id
  uint32_t expected = 0;             // the client's next sequence
  std::map<uint32_t, datagram_bytes> early;
  std::vector<std::pair<uint8_t, std::string>> delivered;  // kind and payload, in delivery order
  int32_t duplicates = 0;            // client messages that arrived again after delivery
  uint32_t next_out = 0;             // the server's next sequence
  std::deque<datagram_bytes> outgoing;  // the server's own, head on the wire until acknowledged
  double head_sent = -1;             // when the head last went out, -1 never
  bool deny_files = false;           // answer "sendfile" with "senddenied" instead of "sendready"
  bool acks_paused = false;          // take the client's messages but acknowledge nothing
  std::string file;                  // the "sendpart -" bytes in order
  std::vector<size_t> part_sizes;
  std::vector<double> part_times;    // the peer's clock when each part was delivered
  std::string file_name;             // from "namefile "
  double now = 0;                    // the peer's clock, set by the test
};

inline void reliable_peer_queue(reliable_peer* p, uint8_t kind, const std::string& payload) {
  p->outgoing.push_back(server_reliable(p->next_out++, kind, payload));
}

inline void reliable_peer_deliver(reliable_peer* p, const datagram_bytes& d) {
  const uint8_t kind = d[13];
  std::string payload(d.begin() + 14, d.end());
  p->delivered.push_back({kind, payload});
  if (kind != 24) return;
  if (payload == "sendfile") {
    reliable_peer_queue(p, 24, p->deny_files ? "senddenied" : "sendready");
  } else if (payload.rfind("sendpart -", 0) == 0) {
    p->file += payload.substr(10);
    p->part_sizes.push_back(payload.size() - 10);
    p->part_times.push_back(p->now);
  } else if (payload.rfind("namefile ", 0) == 0) {
    p->file_name = payload.substr(9);
  }
}

// Takes one datagram from the client; the answers go into out.
inline void reliable_peer_take(reliable_peer* p, const datagram_bytes& d, std::vector<datagram_bytes>* out) {
  if (d.size() == 13 && d[0] == 18) {  // CPKT_ACK
    if (!p->outgoing.empty() && get_u32(p->outgoing.front().data() + 1) == get_u32(d.data() + 9)) {
      p->outgoing.pop_front();
      p->head_sent = -1;
    }
    return;
  }
  if (d.size() < 14 || d[0] != 17) return;  // CPKT_RELIABLE
  if (get_u32(d.data() + 1) != p->slot || get_u32(d.data() + 5) != p->id) ++p->foreign;
  const uint32_t sequence = get_u32(d.data() + 9);
  if (p->acks_paused) return;
  out->push_back(server_ack(sequence));
  if (sequence < p->expected) {
    ++p->duplicates;
    return;
  }
  p->early[sequence] = d;
  while (!p->early.empty() && p->early.begin()->first == p->expected) {
    reliable_peer_deliver(p, p->early.begin()->second);
    p->early.erase(p->early.begin());
    ++p->expected;
  }
}

// The server's head when it is due (first time, or 0.5 s after the last send).
inline void reliable_peer_send(reliable_peer* p, std::vector<datagram_bytes>* out) {
  if (p->outgoing.empty() || (p->head_sent >= 0 && p->now < p->head_sent + 0.5)) return;
  p->head_sent = p->now;
  out->push_back(p->outgoing.front());
}

// A one-way link: each datagram is lost with loss, repeated with repeat, and held back one or two deliveries
// with reorder (probabilities 0..1), from a seeded generator.
struct lossy_link {
  double loss = 0, repeat = 0, reorder = 0;
  std::mt19937 random{1};
  std::vector<std::pair<int32_t, datagram_bytes>> held;  // deliveries still to wait, datagram
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }
  void send(const datagram_bytes& d) {
    if (chance(loss)) return;
    const int32_t copies = chance(repeat) ? 2 : 1;
    for (int32_t i = 0; i < copies; ++i) held.push_back({chance(reorder) ? 1 + int32_t(random() % 2) : 0, d});
  }
  // What arrives now: every datagram whose wait ran out, in the order sent; the others wait one delivery less.
  std::vector<datagram_bytes> arrive() {
    std::vector<datagram_bytes> out;
    std::vector<std::pair<int32_t, datagram_bytes>> still;
    for (auto& h : held) {
      if (h.first == 0)
        out.push_back(h.second);
      else
        still.push_back({h.first - 1, h.second});
    }
    held = std::move(still);
    return out;
  }
};

inline lossy_link lossy_link_of(double loss, double repeat, double reorder, uint32_t seed) {
  lossy_link l;
  l.loss = loss, l.repeat = repeat, l.reorder = reorder;
  l.random.seed(seed);
  return l;
}
