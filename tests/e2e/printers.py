"""Real peers standing in for the printers of the end-to-end tests: a loopback TCP listener, a
socat pty pair mapped as a COM port, and the file behind a spooler printer's port. Every wait
polls with a deadline; close() stops what each one started."""

import os
import select
import socket
import subprocess
import threading
import time

from waits import JOB_TIMEOUT, SETTLE, HarnessError, wait_until


class TcpPrinter:
    """A loopback "receipt printer": accepts connections on 127.0.0.1 and records what each
    one sends until it closes. Created bound but not listening, a connection is refused. A slow
    one takes about 2 KB a second, as a printer that keeps up only just; a stalled one (reads
    False) accepts and then takes no byte, as a jammed printer."""

    def __init__(self, listen=True, slow=False, reads=True):
        self.slow = slow
        self.reads = reads
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if slow or not reads:
            # A small window: the sender feels the slowness at once, not after megabytes.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        # One record per connection: data (bytearray), closed (Event), accepted and first
        # (monotonic times), arrivals [(time, total bytes so far)].
        self.connections = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = None
        if listen:
            self.listen()

    def listen(self):
        self.sock.listen(8)
        self.sock.settimeout(0.1)
        self._thread = threading.Thread(target=self._accept_loop, daemon=True)
        self._thread.start()

    def _accept_loop(self):
        while not self._stop.is_set():
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            rec = {"data": bytearray(), "closed": threading.Event(), "first": None,
                   "accepted": time.monotonic(), "arrivals": []}
            with self._lock:
                self.connections.append(rec)
            threading.Thread(target=self._read, args=(conn, rec), daemon=True).start()

    def _read(self, conn, rec):
        conn.settimeout(0.1)
        if not self.reads:
            self._stop.wait()
        try:
            while not self._stop.is_set():
                try:
                    chunk = conn.recv(100 if self.slow else 65536)
                except socket.timeout:
                    continue
                except OSError:
                    break
                if not chunk:
                    break
                if self.slow:
                    time.sleep(0.05)
                with self._lock:
                    if rec["first"] is None:
                        rec["first"] = time.monotonic()
                    rec["data"] += chunk
                    rec["arrivals"].append((time.monotonic(), len(rec["data"])))
        finally:
            conn.close()
            rec["closed"].set()

    def count(self):
        with self._lock:
            return len(self.connections)

    def wait_first_byte(self, timeout=JOB_TIMEOUT):
        """Waits until a job has begun to arrive."""
        def started():
            with self._lock:
                return any(r["first"] is not None for r in self.connections)
        wait_until(started, timeout, "a first byte on port %d" % self.port)

    def wait_bytes(self, n, timeout=JOB_TIMEOUT):
        """Waits until the first connection has brought at least n bytes; returns them."""
        def arrived():
            with self._lock:
                return self.connections and len(self.connections[0]["data"]) >= n
        wait_until(arrived, timeout, "%d bytes on port %d" % (n, self.port))
        with self._lock:
            return bytes(self.connections[0]["data"])

    def jobs(self, n, timeout=JOB_TIMEOUT):
        """Waits until n connections have been made and closed; returns their bytes."""
        wait_until(lambda: self.count() >= n, timeout, "%d connection(s) on port %d"
                   % (n, self.port))
        with self._lock:
            recs = self.connections[:n]
        deadline = time.monotonic() + timeout
        for r in recs:
            if not r["closed"].wait(max(0.0, deadline - time.monotonic())):
                raise HarnessError("connection on port %d not closed within %s s; got %r"
                                   % (self.port, timeout, bytes(r["data"])))
        return [bytes(r["data"]) for r in recs]

    def close(self):
        self._stop.set()
        try:
            self.sock.close()
        except OSError:
            pass
        if self._thread:
            self._thread.join(timeout=2)


class OfflinePrinter:
    """A printer address that answers no connection, as an unplugged network printer: a
    listener whose backlog of one is taken by a connection of its own, so the system drops
    every further connection request unanswered."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        self.sock.listen(0)
        self.filler = socket.create_connection(("127.0.0.1", self.port), timeout=5)

    def close(self):
        for s in (self.filler, self.sock):
            try:
                s.close()
            except OSError:
                pass


class SerialPty:
    """A socat pty pair: Wine writes to one end (mapped as a COM port), the test reads the other
    end, which stays open for the life of the pair, so every job's bytes land in one buffer."""

    def __init__(self, workdir):
        self.com_link = os.path.join(workdir, "com-end")
        self.test_link = os.path.join(workdir, "test-end")
        self.proc = subprocess.Popen(
            ["socat", "pty,raw,echo=0,link=%s" % self.com_link,
             "pty,raw,echo=0,link=%s" % self.test_link],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: os.path.islink(self.com_link) and os.path.islink(self.test_link),
                       10, "socat's ptys")
        except HarnessError:
            self.proc.kill()
            raise
        self.device = os.path.realpath(self.com_link)  # /dev/pts/N
        self.fd = os.open(self.test_link, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        self.buf = bytearray()
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while not self._stop.is_set():
            r, _, _ = select.select([self.fd], [], [], 0.1)
            if not r:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self.buf += chunk

    def data(self):
        with self._lock:
            return bytes(self.buf)

    def take(self, n, timeout=JOB_TIMEOUT, settle=SETTLE):
        """Waits for at least n bytes, then for the line to stay quiet for `settle` seconds;
        returns everything received and empties the buffer."""
        deadline = time.monotonic() + timeout
        while len(self.data()) < n and time.monotonic() < deadline:
            time.sleep(0.02)
        self.quiet(settle, deadline)
        with self._lock:
            got = bytes(self.buf)
            self.buf.clear()
        return got

    def quiet(self, settle, deadline=None):
        """Waits until no byte has arrived for `settle` seconds (bounded by deadline)."""
        deadline = deadline or time.monotonic() + JOB_TIMEOUT
        last, since = len(self.data()), time.monotonic()
        while time.monotonic() - since < settle and time.monotonic() < deadline:
            time.sleep(0.02)
            now = len(self.data())
            if now != last:
                last, since = now, time.monotonic()

    def close(self):
        self._stop.set()
        self._thread.join(timeout=2)
        try:
            os.close(self.fd)
        except OSError:
            pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class SpoolFile:
    """The file behind a spooler printer's port. Every finished job is appended to it."""

    def __init__(self, path):
        self.path = path

    def port(self):
        return "|cat >> %s" % self.path

    def data(self):
        try:
            with open(self.path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait(self, pred, timeout=JOB_TIMEOUT, what="spooled output", settle=SETTLE):
        """Waits until pred(bytes) holds and the file has stopped growing; returns the bytes."""
        wait_until(lambda: pred(self.data()), timeout, "%s in %s" % (what, self.path))
        last, since = len(self.data()), time.monotonic()
        while time.monotonic() - since < settle:
            time.sleep(0.02)
            now = len(self.data())
            if now != last:
                last, since = now, time.monotonic()
        return self.data()
