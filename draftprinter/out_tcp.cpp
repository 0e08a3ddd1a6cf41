// TCP/IP receipt printers: one connection per job.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "int_parse.h"
#include "outputs.h"
#include "print_sequence.h"
#include "win32/error.h"
#include "win32/handle.h"

namespace tvdraft {

namespace {
constexpr ULONGLONG kConnectTimeoutMs = 10000;
constexpr ULONGLONG kSendTimeoutMs = 10000;  // no byte taken for this long fails the job
constexpr ULONGLONG kDrainMs = 1000;
constexpr size_t kSendPart = 64 * 1024;
// A fixed send buffer: a system that grows it while the printer takes nothing would count
// every byte it buffers as progress, and the write limit would never see the stall.
constexpr int kSendBufferBytes = 8 * 1024;

std::string SocketError(const std::string& what, int code) {
  return what + ": " + winlib::SystemErrorText(static_cast<DWORD>(code));
}

class WinsockSession {
 public:
  WinsockSession() {
    WSADATA d;
    if (int rc = WSAStartup(MAKEWORD(2, 2), &d)) throw std::runtime_error(SocketError("Winsock", rc));
  }
  ~WinsockSession() { WSACleanup(); }
};

enum class SocketWait { Ready, Slice, Failed };

// The socket's network events, signalled on an event object. Waits are slices on that event,
// after which the job looks at its stop. No timed select(): Wine's server (8.0) aborts on an
// assertion when a socket event and a poll's time-out meet, and takes every program of the
// session down with it.
class SocketEvents {
 public:
  explicit SocketEvents(SOCKET s) : s_(s), event_(WSACreateEvent()) {
    if (!event_) throw std::runtime_error(SocketError("Socket event", WSAGetLastError()));
    // This also makes the socket non-blocking.
    if (WSAEventSelect(s_, event_.get(), FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE) != 0)
      throw std::runtime_error(SocketError("Socket event", WSAGetLastError()));
  }
  ~SocketEvents() { WSAEventSelect(s_, nullptr, 0); }
  SocketEvents(const SocketEvents&) = delete;
  SocketEvents& operator=(const SocketEvents&) = delete;

  // Waits at most one slice for the connect's end, room to write (write) or data or the
  // printer's close (read). The events are edge-triggered: a wait follows the connect or a
  // call that said WSAEWOULDBLOCK.
  SocketWait Wait(bool write) {
    if (WaitForSingleObject(event_.get(), JobStop::kSliceMs) != WAIT_OBJECT_0) return SocketWait::Slice;
    WSANETWORKEVENTS ne = {};
    if (WSAEnumNetworkEvents(s_, event_.get(), &ne) != 0) return SocketWait::Failed;
    if (ne.lNetworkEvents & FD_CONNECT) {
      connectError_ = ne.iErrorCode[FD_CONNECT_BIT];
      return connectError_ ? SocketWait::Failed : SocketWait::Ready;
    }
    // A close counts as ready: the next send or recv tells what it means.
    const long wanted = (write ? FD_WRITE : FD_READ) | FD_CLOSE;
    return ne.lNetworkEvents & wanted ? SocketWait::Ready : SocketWait::Slice;
  }

  int ConnectError() const { return connectError_; }

 private:
  SOCKET s_;
  winlib::unique_wsaevent event_;
  int connectError_ = 0;
};

class TcpSink final : public IStreamSink {
 public:
  TcpSink(const std::string& address, uint16_t port, const JobStop& stop) : stop_(stop) {
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
      addrinfo hints = {}, *res = nullptr;
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      if (getaddrinfo(address.c_str(), nullptr, &hints, &res) != 0 || !res)
        throw std::runtime_error("Host not found: " + address);
      sa.sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
      freeaddrinfo(res);
    }
    s_.reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s_) throw std::runtime_error(SocketError("Socket", WSAGetLastError()));
    // Refused, the system's own buffer stays: the job prints all the same.
    setsockopt(s_.get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&kSendBufferBytes),
               sizeof kSendBufferBytes);
    // Before the connect, so that its end is seen. On a throw the members go, the events first.
    events_ = std::make_unique<SocketEvents>(s_.get());
    Connect(sa, address, port);
  }

  ~TcpSink() override { Close(); }

  void Write(std::string_view bytes) override {
    ULONGLONG progress = GetTickCount64();
    while (!bytes.empty()) {
      stop_.Check();
      int n = send(s_.get(), bytes.data(), static_cast<int>(std::min(bytes.size(), kSendPart)), 0);
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        progress = GetTickCount64();
        continue;
      }
      const int err = n == 0 ? WSAECONNRESET : WSAGetLastError();
      if (err != WSAEWOULDBLOCK) throw std::runtime_error(SocketError("Socket write", err));
      if (GetTickCount64() - progress >= kSendTimeoutMs)
        throw std::runtime_error(SocketError("Socket write", WSAETIMEDOUT));
      events_->Wait(/*write=*/true);
    }
  }

  void Pause(int32_t ms) override { stop_.Pause(ms); }

  // Graceful end: the printer sees every byte before the connection closes. The drain is
  // brief, and none once the job is stopped.
  void Close() {
    if (!s_) return;
    shutdown(s_.get(), SD_SEND);
    const ULONGLONG end = GetTickCount64() + kDrainMs;
    char buf[256];
    while (GetTickCount64() < end && !stop_.Due()) {
      const int n = recv(s_.get(), buf, sizeof buf, 0);
      if (n > 0) continue;
      if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) break;  // closed by the printer
      if (events_->Wait(/*write=*/false) == SocketWait::Failed) break;
    }
    events_.reset();
    s_.reset();
  }

 private:
  void Connect(const sockaddr_in& sa, const std::string& address, uint16_t port) {
    // Non-blocking: an unreachable printer costs at most the time-out, or the job's stop.
    if (connect(s_.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return;
    if (WSAGetLastError() != WSAEWOULDBLOCK) Fail(address, port, WSAGetLastError());
    const ULONGLONG end = GetTickCount64() + kConnectTimeoutMs;
    SocketWait w;
    while ((w = events_->Wait(/*write=*/true)) == SocketWait::Slice) {
      stop_.Check();
      if (GetTickCount64() >= end) Fail(address, port, WSAETIMEDOUT);
    }
    int err = 0;
    int len = sizeof err;
    getsockopt(s_.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
    if (err == 0) err = events_->ConnectError();
    if (w == SocketWait::Failed || err != 0) Fail(address, port, err ? err : WSAECONNREFUSED);
  }

  [[noreturn]] static void Fail(const std::string& address, uint16_t port, int code) {
    throw std::runtime_error(SocketError("Cannot connect to " + address + ":" + std::to_string(port), code));
  }

  winlib::unique_socket s_;
  std::unique_ptr<SocketEvents> events_;
  const JobStop& stop_;
};
}  // namespace

void PrintTcp(const std::string& address, const std::string& portText, const DraftBody& body,
              const TPrinterConfig& config, const JobStop& stop) {
  auto port = ParseInt(portText);
  if (!port) throw std::runtime_error("'" + portText + "' is not a valid integer value");
  if (*port < 1 || *port > 65535) throw std::runtime_error("IP port " + portText + " is out of range");
  WinsockSession winsock;
  TcpSink sink(address, static_cast<uint16_t>(*port), stop);
  SendStream(body, config, /*tcp=*/true, sink);
  sink.Close();
}

}  // namespace tvdraft
