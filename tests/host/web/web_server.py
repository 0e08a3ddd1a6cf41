"""Loopback HTTP and HTTPS servers for the download tests, and the runner of the test program.

    web_server.py --work DIR -- command...

Starts both servers on port 0 (the HTTPS one with a self-signed certificate made here), runs the
command with PKW_WEB_HTTP and PKW_WEB_HTTPS set to their ports and ends with its exit code.

Paths (n is the body size; its bytes are Body(n)); segments after the ones named here are
ignored, so that a URL can end in a file name as media URLs do:
  /file/n            the file; a Range request gets 206 with the rest from its start
  /norange/n         the whole file (200) whatever Range asks for
  /drop/KEY/n        the first GET for KEY announces n bytes, sends half and drops the
                     connection; later ones behave like /file/n
  /nolength/n        the file without Content-Length, ended by closing the connection
  /auth/n            the file for the user "ann" with the password "s3cret", else 401
  /status/CODE       that status with a short page
  /big/n             n bytes of a repeated random megabyte (for benchmarks: quick to serve)
  /served/NAME       the file NAME of the served folder (PKW_WEB_SERVED); Range as /file
  /once404/KEY/NAME  404 for the first GET for KEY, later like /served/NAME
  /slow/n            n bytes in 64 KB pieces, one every 50 ms (at most 10 s in all)
  /stall/n           announces n bytes, sends the first KB and then nothing for 10 s
  /sha256/NAME       the SHA-256 of the served file NAME, in lower-case hexadecimal
  /loop/KEY          a redirect to itself, for ever
  /hop/N/REST        a redirect to /hop/N-1/REST; /hop/0/REST redirects to /REST
  /endless/KEY       a body without length that never ends (until the client goes, or 60 s)
  /drip/KEY          announces 1,000,000 bytes and sends one every half second (at most 60 s)
  /log/KEY           one line per request whose path held KEY: "METHOD RANGE AGENT" (RANGE
                     "-" when none); requests that came over TLS are logged under "tls:"
"""
import base64
import hashlib
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading
import time


def body(n):
    return bytes((i * 31 + (i >> 8) + (i >> 16)) & 0xFF for i in range(n))


_bodies = {}
_log = []
_dropped = set()
_lock = threading.Lock()
_served = [""]


def _big_block(size=1 << 20):
    with _lock:
        if "big" not in _bodies:
            _bodies["big"] = os.urandom(size)
        return _bodies["big"]


def cached_body(n):
    with _lock:
        if n not in _bodies:
            _bodies[n] = body(n)
        return _bodies[n]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    tls = False

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.answer(head=True)

    def do_GET(self):
        self.answer(head=False)

    def record(self):
        if self.path.startswith("/log/"):
            return
        with _lock:
            _log.append((("tls:" if self.tls else "") + self.path, "%s %s %s" % (
                self.command, self.headers.get("Range", "-"), self.headers.get("User-Agent", "-"))))

    def send_body(self, data, status=200, extra=(), length=True):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if length:
            self.send_header("Content-Length", str(len(data)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_ranged(self, n, honour_range=True, data=None):
        data = cached_body(n) if data is None else data
        wanted = self.headers.get("Range", "")
        if honour_range and wanted.startswith("bytes=") and wanted.endswith("-"):
            start = int(wanted[6:-1])
            if start < n:
                return self.send_body(data[start:], 206, [("Content-Range", "bytes %d-%d/%d" % (start, n - 1, n))])
        self.send_body(data)

    def send_big(self, n):
        self.send_response(200)
        self.send_header("Content-Length", str(n))
        self.end_headers()
        if self.command == "HEAD":
            return
        block = _big_block()
        while n > 0:
            chunk = block[:n]
            self.wfile.write(chunk)
            n -= len(chunk)

    def send_forever(self, drip, head):
        self.send_response(200)
        if drip:
            self.send_header("Content-Length", "1000000")
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if head:
            return
        chunk, pause = (b"x", 0.5) if drip else (cached_body(65536), 0.005)
        end = time.monotonic() + 60
        try:
            while time.monotonic() < end:
                self.wfile.write(chunk)
                self.wfile.flush()
                time.sleep(pause)
        except OSError:
            pass

    def answer(self, head):
        self.record()
        parts = self.path.split("?")[0].strip("/").split("/")
        kind = parts[0]
        try:
            if kind == "file":
                return self.send_ranged(int(parts[1]))
            if kind == "norange":
                return self.send_ranged(int(parts[1]), honour_range=False)
            if kind == "drop":
                key, n = parts[1], int(parts[2])
                with _lock:
                    first = not head and key not in _dropped
                    if first:
                        _dropped.add(key)
                if first:
                    self.send_response(200)
                    self.send_header("Content-Length", str(n))
                    self.end_headers()
                    self.wfile.write(cached_body(n)[: n // 2])
                    self.wfile.flush()
                    self.close_connection = True
                    self.connection.shutdown(socket.SHUT_RDWR)
                    return
                return self.send_ranged(n)
            if kind in ("served", "sha256"):
                with open(os.path.join(_served[0], os.path.basename(parts[1])), "rb") as f:
                    data = f.read()
                if kind == "sha256":
                    return self.send_body(hashlib.sha256(data).hexdigest().encode())
                return self.send_ranged(len(data), data=data)
            if kind == "once404":
                with _lock:
                    first = not head and ("404:" + parts[1]) not in _dropped
                    if first:
                        _dropped.add("404:" + parts[1])
                if first:
                    return self.send_body(b"not yet", 404)
                with open(os.path.join(_served[0], os.path.basename(parts[2])), "rb") as f:
                    data = f.read()
                return self.send_ranged(len(data), data=data)
            if kind == "slow":
                n = int(parts[1])
                self.send_response(200)
                self.send_header("Content-Length", str(n))
                self.end_headers()
                if head:
                    return
                data, sent = cached_body(n), 0
                try:
                    while sent < n and sent < 200 * 65536:
                        self.wfile.write(data[sent:sent + 65536])
                        self.wfile.flush()
                        sent += 65536
                        time.sleep(0.05)
                except OSError:
                    pass
                self.close_connection = True
                return
            if kind == "stall":
                n = int(parts[1])
                self.send_response(200)
                self.send_header("Content-Length", str(n))
                self.end_headers()
                if head:
                    return
                try:
                    self.wfile.write(cached_body(n)[:1024])
                    self.wfile.flush()
                    time.sleep(10)
                except OSError:
                    pass
                self.close_connection = True
                return
            if kind == "loop":
                return self.send_body(b"again", 302, [("Location", self.path)])
            if kind == "hop":
                n, rest = int(parts[1]), "/".join(parts[2:])
                target = "/hop/%d/%s" % (n - 1, rest) if n > 0 else "/" + rest
                return self.send_body(b"on", 302, [("Location", target)])
            if kind in ("endless", "drip"):
                return self.send_forever(kind == "drip", head)
            if kind == "nolength":
                return self.send_body(cached_body(int(parts[1])), length=False)
            if kind == "auth":
                expected = "Basic " + base64.b64encode(b"ann:s3cret").decode()
                if self.headers.get("Authorization") != expected:
                    return self.send_body(b"who are you?", 401, [("WWW-Authenticate", 'Basic realm="test"')])
                return self.send_ranged(int(parts[1]))
            if kind == "big":
                return self.send_big(int(parts[1]))
            if kind == "status":
                return self.send_body(b"status page", int(parts[1]))
            if kind == "log":
                with _lock:
                    lines = [line for path, line in _log if parts[1] in path]
                return self.send_body(("\n".join(lines) + "\n").encode())
        except (ValueError, IndexError):
            pass
        self.send_body(b"no such path", 400)


class TlsHandler(Handler):
    tls = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def self_signed(work):
    cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    return cert, key


def start_servers(work):
    """The HTTP and HTTPS servers, serving on their own threads; shut them down when done."""
    os.makedirs(work, exist_ok=True)
    http_server = Server(("127.0.0.1", 0), Handler)
    tls_server = Server(("127.0.0.1", 0), TlsHandler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*self_signed(work))
    tls_server.socket = context.wrap_socket(tls_server.socket, server_side=True)
    for server in (http_server, tls_server):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    return http_server, tls_server


def main(argv):
    split = argv.index("--")
    options, command = argv[:split], argv[split + 1:]
    work = os.path.abspath(options[options.index("--work") + 1])
    http_server, tls_server = start_servers(work)
    _served[0] = os.path.join(work, "served")
    os.makedirs(_served[0], exist_ok=True)
    env = dict(os.environ, PKW_WEB_HTTP=str(http_server.server_address[1]),
               PKW_WEB_HTTPS=str(tls_server.server_address[1]),
               PKW_WEB_SERVED="Z:" + _served[0].replace("/", "\\") + "\\")
    try:
        return subprocess.run(command, env=env, stdin=subprocess.DEVNULL).returncode
    finally:
        http_server.shutdown()
        tls_server.shutdown()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
