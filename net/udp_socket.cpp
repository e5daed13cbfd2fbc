// The UDP socket layer over the host's sockets, with the socket library's error names.
#include "net/udp_socket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host_udp.h"

// Resolving, opening, sending, receiving and binding each clear the last error name first, make at
// most one host call, and on failure turn the host's error code into a name through the table
// below. A null name after a failure therefore means the failure had no name to give. Resolving
// fills the address record that sending takes, and receiving fills a like record for the sender;
// ports and addresses stay in network byte order in both. The last error name is one global shared
// by every socket, so it must be read before the next of these calls.
const char* udp_last_error_name = nullptr;
int32_t udp_library_started = 0;

namespace {

struct error_name {
  int32_t code;
  const char* name;
};
constexpr error_name error_names[] = {
    {6, "WSA_INVALID_HANDLE"}, {8, "WSA_NOT_ENOUGH_MEMORY"}, {87, "WSA_INVALID_PARAMETER"},
    {995, "WSA_OPERATION_ABORTED"}, {996, "WSA_IO_INCOMPLETE"}, {997, "WSA_IO_PENDING"},
    {10009, "WSAEBADF"}, {10013, "WSAEACCES"}, {10014, "WSAEFAULT"}, {10022, "WSAEINVAL"}, {10024, "WSAEMFILE"},
    {10036, "WSAEINPROGRESS"}, {10037, "WSAEALREADY"}, {10038, "WSAENOTSOCK"}, {10039, "WSAEDESTADDRREQ"},
    {10040, "WSAEMSGSIZE"}, {10041, "WSAEPROTOTYPE"}, {10042, "WSAENOPROTOOPT"}, {10043, "WSAEPROTONOSUPPORT"},
    {10044, "WSAESOCKTNOSUPPORT"}, {10045, "WSAEOPNOTSUPP"}, {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"}, {10048, "WSAEADDRINUSE"}, {10049, "WSAEADDRNOTAVAIL"}, {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"}, {10052, "WSAENETRESET"}, {10053, "WSAECONNABORTED"}, {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"}, {10056, "WSAEISCONN"}, {10057, "WSAENOTCONN"}, {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"}, {10060, "WSAETIMEDOUT"}, {10061, "WSAECONNREFUSED"}, {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"}, {10064, "WSAEHOSTDOWN"}, {10065, "WSAEHOSTUNREACH"}, {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"}, {10068, "WSAEUSERS"}, {10069, "WSAEDQUOT"}, {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"}, {10091, "WSASYSNOTREADY"}, {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"}, {10101, "WSAEDISCON"}, {10102, "WSAENOMORE"}, {10103, "WSAECANCELLED"},
    {10104, "WSAEINVALIDPROCTABLE"}, {10105, "WSAEINVALIDPROVIDER"}, {10106, "WSAEPROVIDERFAILEDINIT"},
    {10107, "WSASYSCALLFAILURE"}, {10108, "WSASERVICE_NOT_FOUND"}, {10109, "WSATYPE_NOT_FOUND"},
    {10110, "WSA_E_NO_MORE"}, {10111, "WSA_E_CANCELLED"}, {10112, "WSAEREFUSED"}, {11001, "WSAHOST_NOT_FOUND"},
    {11002, "WSATRY_AGAIN"}, {11003, "WSANO_RECOVERY"}, {11004, "WSANO_DATA"}, {11005, "WSA_QOS_RECEIVERS"},
    {11006, "WSA_QOS_SENDERS"}, {11007, "WSA_QOS_NO_SENDERS"}, {11008, "WSA_QOS_NO_RECEIVERS"},
    {11009, "WSA_QOS_REQUEST_CONFIRMED"}, {11010, "WSA_QOS_ADMISSION_FAILURE"},
    {11011, "WSA_QOS_POLICY_FAILURE"}, {11012, "WSA_QOS_BAD_STYLE"}, {11013, "WSA_QOS_BAD_OBJECT"},
    {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR"}, {11015, "WSA_QOS_GENERIC_ERROR"}, {11016, "WSA_QOS_ESERVICETYPE"},
    {11017, "WSA_QOS_EFLOWSPEC"}, {11018, "WSA_QOS_EPROVSPECBUF"}, {11019, "WSA_QOS_EFILTERSTYLE"},
    {11020, "WSA_QOS_EFILTERTYPE"}, {11021, "WSA_QOS_EFILTERCOUNT"}, {11022, "WSA_QOS_EOBJLENGTH"},
    {11023, "WSA_QOS_EFLOWCOUNT"}, {11024, "WSA_QOS_EUNKOWNPSOBJ"}, {11025, "WSA_QOS_EPOLICYOBJ"},
    {11026, "WSA_QOS_EFLOWDESC"}, {11027, "WSA_QOS_EPSFLOWSPEC"}, {11028, "WSA_QOS_EPSFILTERSPEC"},
    {11029, "WSA_QOS_ESDMODEOBJ"}, {11030, "WSA_QOS_ESHAPERATEOBJ"}, {11031, "WSA_QOS_RESERVED_PETYPE"},
};

void start_library() { udp_library_started = 1; }

// The last host call's error as the last error name.
void take_error() { udp_last_error_name = udp_error_name_of(host_udp_error()); }

host_udp_endpoint endpoint_of(const udp_address& a) { return {a.port_be, a.address_be}; }

uint16_t to_network_order(uint16_t port) {
  // Writing the high byte first and copying the pair gives network order whatever the host's own
  // byte order: port 5000 is 0x1388, stored as 0x13, 0x88.
  const uint8_t bytes[2] = {uint8_t(port >> 8), uint8_t(port)};
  uint16_t v;
  std::memcpy(&v, bytes, 2);
  return v;
}

}  // namespace

const char* udp_error_name_of(int32_t code) {
  // With null for these two codes, a receive that finds nothing waiting returns -1 without an
  // error name, which lets a caller tell an idle socket from a failed one.
  if (code == 0 || code == 10004 || code == 10035) return nullptr;
  for (const error_name& e : error_names)
    if (e.code == code) return e.name;
  // The buffer is shared, so the next unlisted code overwrites the text, even while
  // udp_last_error_name still points at it. Sixteen bytes hold the longest value, "-2147483648",
  // and its terminator.
  static char number[16];
  std::snprintf(number, sizeof number, "%d", int(code));
  return number;
}

bool udp_same_address(const udp_address& a, const udp_address& b) {
  return a.length == b.length && a.port_be == b.port_be && a.address_be == b.address_be;
}

int udp_resolve(udp_address* address, const char* name, int32_t default_port) {
  udp_last_error_name = nullptr;
  start_library();
  // The record is wiped before anything can fail, so a refused port leaves length 16 with family,
  // port and address zero, while a failed lookup leaves only the address zero.
  std::memset(address, 0, sizeof *address);
  address->length = 16;
  if (!name) return 0;
  std::string host = name;
  long port = default_port;
  const char* colon = std::strrchr(name, ':');
  if (colon) {
    // Read as "%d" would: blanks, a sign and digits; anything after them is ignored.
    char* end = nullptr;
    const long v = std::strtol(colon + 1, &end, 10);
    // With no digits after the colon, end stays at colon + 1 and both defaults stand. "host:5000"
    // gives host "host" and port 5000; "host:abc" looks up the whole text with the default port.
    if (end != colon + 1) {
      port = v;
      host.assign(name, size_t(colon - name));
    }
  }
  // This tests the long before it is narrowed to 16 bits, where 65537 would pass as port 1. It
  // covers the default port too, and a refusal makes no lookup and sets no error name.
  if (port < 1 || port > 65535) return 0;
  address->family = 2;
  address->port_be = to_network_order(uint16_t(port));
  uint32_t a = 0;
  if (!host_udp_lookup(host.c_str(), &a)) {
    take_error();
    return 0;
  }
  address->address_be = a;
  return 1;
}

int32_t udp_open() {
  udp_last_error_name = nullptr;
  start_library();
  const int32_t s = host_udp_open();
  if (s < 0) take_error();
  return s;
}

int32_t udp_send(int32_t socket, const void* data, int32_t length, const udp_address& address) {
  udp_last_error_name = nullptr;
  const int32_t n = host_udp_send(socket, data, length, endpoint_of(address));
  if (n < 0) take_error();
  return n;
}

int32_t udp_receive(int32_t socket, void* buffer, int32_t size, udp_address* from) {
  udp_last_error_name = nullptr;
  host_udp_endpoint e = {};
  const int32_t n = host_udp_receive(socket, buffer, size, &e);
  // The sender record is optional. When given, it is written even if the receive failed, so the
  // return value alone says whether a datagram arrived.
  if (from) {
    std::memset(from, 0, sizeof *from);
    from->length = 16;
    from->family = 2;
    from->port_be = e.port_be;
    from->address_be = e.address_be;
  }
  if (n < 0) take_error();
  return n;
}

void udp_close(int32_t socket) { host_udp_close(socket); }

void udp_cleanup_now() { udp_library_started = 0; }

int32_t udp_bind_loopback(int32_t socket, int32_t port) {
  udp_last_error_name = nullptr;
  // Without this check the cast would turn 65536 into 0, which asks for any free port. A refusal
  // returns -1 with no error name.
  if (port < 0 || port > 65535) return -1;
  const int32_t p = host_udp_bind_loopback(socket, uint16_t(port));
  if (p < 0) take_error();
  return p;
}
