// TCP/IP receipt printers: one connection per job.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "int_parse.h"
#include "outputs.h"
#include "print_sequence.h"
#include "win32/error.h"

namespace tvdraft {

namespace {
constexpr int kConnectTimeoutMs = 10000;
constexpr int kSendTimeoutMs = 10000;
constexpr int kDrainMs = 1000;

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

class TcpSink final : public IStreamSink {
 public:
  TcpSink(const std::string& address, uint16_t port) {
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
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s_ == INVALID_SOCKET) throw std::runtime_error(SocketError("Socket", WSAGetLastError()));
    Connect(sa, address, port);
    DWORD t = kSendTimeoutMs;
    setsockopt(s_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&t), sizeof t);
  }

  ~TcpSink() override { Close(); }

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      int n = send(s_, bytes.data(), static_cast<int>(bytes.size()), 0);
      if (n <= 0) throw std::runtime_error(SocketError("Socket write", WSAGetLastError()));
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  void Pause(int32_t ms) override {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
  }

  // Graceful end: the printer sees every byte before the connection closes.
  void Close() {
    if (s_ == INVALID_SOCKET) return;
    shutdown(s_, SD_SEND);
    DWORD t = kDrainMs;
    setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&t), sizeof t);
    char buf[256];
    for (int i = 0; i < 64 && recv(s_, buf, sizeof buf, 0) > 0; ++i) {
    }
    closesocket(s_);
    s_ = INVALID_SOCKET;
  }

 private:
  void Connect(const sockaddr_in& sa, const std::string& address, uint16_t port) {
    // Non-blocking connect so an unreachable printer costs at most the time-out.
    u_long nb = 1;
    ioctlsocket(s_, FIONBIO, &nb);
    int rc = connect(s_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (rc == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) Fail(address, port, WSAGetLastError());
    if (rc == SOCKET_ERROR) {
      fd_set wr, ex;
      FD_ZERO(&wr);
      FD_ZERO(&ex);
      FD_SET(s_, &wr);
      FD_SET(s_, &ex);
      timeval tv{kConnectTimeoutMs / 1000, 0};
      int r = select(0, nullptr, &wr, &ex, &tv);
      if (r == 0) Fail(address, port, WSAETIMEDOUT);
      int err = 0;
      int len = sizeof err;
      getsockopt(s_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
      if (r < 0 || FD_ISSET(s_, &ex) || err != 0) Fail(address, port, err ? err : WSAECONNREFUSED);
    }
    nb = 0;
    ioctlsocket(s_, FIONBIO, &nb);
  }

  [[noreturn]] void Fail(const std::string& address, uint16_t port, int code) {
    closesocket(s_);
    s_ = INVALID_SOCKET;
    throw std::runtime_error(SocketError("Cannot connect to " + address + ":" + std::to_string(port), code));
  }

  SOCKET s_ = INVALID_SOCKET;
};
}  // namespace

void PrintTcp(const std::string& address, const std::string& portText, const DraftBody& body,
              const TPrinterConfig& config) {
  auto port = ParseInt(portText);
  if (!port) throw std::runtime_error("'" + portText + "' is not a valid integer value");
  if (*port < 1 || *port > 65535) throw std::runtime_error("IP port " + portText + " is out of range");
  WinsockSession winsock;
  TcpSink sink(address, static_cast<uint16_t>(*port));
  SendStream(body, config, /*tcp=*/true, sink);
  sink.Close();
}

}  // namespace tvdraft
