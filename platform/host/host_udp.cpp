// The host's UDP sockets over POSIX, with the errors translated into the socket library's codes.
#include "platform/host/host_udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// Wraps non-blocking IPv4 datagram sockets, with the system's descriptor as the handle. Open,
// bind, send and receive clear last_error on entry and fail through fail(), which stores the
// translated errno and gives their -1; lookup returns 0 and sets its own code. The variable is
// shared by all sockets, so host_udp_error must be read before the next call. Endpoints stay in
// network byte order throughout, and only the loopback bind converts.
int32_t last_error = 0;

// errno to the socket library's numbering (its codes are 10000 + the BSD numbers).
int32_t code_of(int e) {
  switch (e) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    // On Linux EWOULDBLOCK is the same number, so this also covers a socket with nothing to
    // receive.
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    case ENOMEM: return 8;
    // Keeps unmatched numbers apart from the library's codes: EPIPE, 32 on Linux, gives 100032.
    default: return 100000 + e;
  }
}

// Takes the error as an argument so that a caller can save errno before its cleanup overwrites it.
int32_t fail(int e) {
  last_error = code_of(e);
  return -1;
}

sockaddr_in to_sockaddr(const host_udp_endpoint& e) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = e.port_be;
  a.sin_addr.s_addr = e.address_be;
  return a;
}

}  // namespace

int host_udp_lookup(const char* host, uint32_t* address_be) {
  last_error = 0;
  // A null name returns 0 with the error left at 0.
  if (!host) return 0;
  in_addr quad;
  // A dotted quad is answered without the resolver, already in network byte order.
  if (inet_pton(AF_INET, host, &quad) == 1) {
    *address_be = quad.s_addr;
    return 1;
  }
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  // The resolver's results are not errno values, so they bypass code_of and all become the one
  // host-not-found code.
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
    last_error = 11001;  // host not found
    return 0;
  }
  int ok = 0;
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    *address_be = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    ok = 1;
    break;
  }
  freeaddrinfo(found);
  if (!ok) last_error = 11001;
  return ok;
}

int32_t host_udp_open() {
  last_error = 0;
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return fail(errno);
  // The present flags are read first so that O_NONBLOCK is added to them rather than replacing
  // them.
  int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
    // close may change errno, so it is saved first.
    int e = errno;
    close(s);
    return fail(e);
  }
  return s;
}

int32_t host_udp_bind_loopback(int32_t socket, uint16_t port) {
  last_error = 0;
  sockaddr_in a = to_sockaddr({htons(port), htonl(INADDR_LOOPBACK)});
  if (bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) return fail(errno);
  // The port is read back because a request for port 0 leaves the choice to the system.
  socklen_t n = sizeof a;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &n) < 0) return fail(errno);
  return ntohs(a.sin_port);
}

int32_t host_udp_send(int32_t socket, const void* data, int32_t length, const host_udp_endpoint& to) {
  last_error = 0;
  // A negative length would turn into a huge size_t in the call below.
  if (length < 0) return fail(EINVAL);
  sockaddr_in a = to_sockaddr(to);
  ssize_t n = sendto(socket, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (n < 0) return fail(errno);
  return int32_t(n);
}

int32_t host_udp_receive(int32_t socket, void* buffer, int32_t size, host_udp_endpoint* from) {
  last_error = 0;
  if (size < 0) return fail(EINVAL);
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  socklen_t n = sizeof a;
  // MSG_TRUNC makes the result the datagram's whole length, so a cut datagram is seen and refused.
  ssize_t got = recvfrom(socket, buffer, size_t(size), MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &n);
  // With nothing waiting this is EAGAIN, so the caller gets -1 and code 10035.
  if (got < 0) return fail(errno);
  if (from) *from = {a.sin_port, a.sin_addr.s_addr};
  // 600 bytes arriving for a size of 512 give -1 and 10040, with the sender already stored. A
  // result of 0 is an empty datagram, not an error.
  if (got > size) return fail(EMSGSIZE);
  return int32_t(got);
}

void host_udp_close(int32_t socket) {
  // Lets the -1 of a failed open be passed in without effect.
  if (socket >= 0) close(socket);
}

int32_t host_udp_error() { return last_error; }
