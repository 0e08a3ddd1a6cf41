#!/usr/bin/env python3
"""A loopback "receipt printer" for the demo: listens on 127.0.0.1 (a free port), writes the
port number to --port-file once it listens, captures one connection's bytes into --out, and
ends when the sender closes (or after --timeout seconds)."""

import argparse
import os
import socket
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()

    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    srv.settimeout(args.timeout)
    with open(args.port_file + ".tmp", "w") as f:
        f.write("%d\n" % srv.getsockname()[1])
    os.replace(args.port_file + ".tmp", args.port_file)
    try:
        conn, _ = srv.accept()
    except socket.timeout:
        print("receipt printer: nobody connected", file=sys.stderr)
        return 1
    conn.settimeout(args.timeout)
    with open(args.out, "wb") as out:
        while True:
            try:
                chunk = conn.recv(65536)
            except socket.timeout:
                print("receipt printer: the sender went quiet without closing", file=sys.stderr)
                return 1
            if not chunk:
                break
            out.write(chunk)
            out.flush()
    conn.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
