#!/usr/bin/env python3
"""Holds COUNT connections to 127.0.0.1:PORT, each with half a request head
sent, as a slow-client attacker would; a connection the server closes is
opened again at once. Spread over SOURCES loopback addresses (127.0.1.x) so
that the per-address limit does not refuse them. Runs until killed; prints
"holding COUNT" once all are open, and on exit how many reconnects it made."""
import selectors
import signal
import socket
import sys

count, port, sources = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
half_head = b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "
selector = selectors.DefaultSelector()
reconnects = 0


def open_one(i):
    s = socket.socket()
    s.bind((f"127.0.1.{1 + i % sources}", 0))
    s.connect(("127.0.0.1", port))
    s.sendall(half_head)
    s.setblocking(False)
    selector.register(s, selectors.EVENT_READ, i)


def stop(*_):
    print(f"reconnects {reconnects}", flush=True)
    sys.exit(0)


signal.signal(signal.SIGTERM, stop)
for i in range(count):
    open_one(i)
print(f"holding {count}", flush=True)
while True:
    for key, _ in selector.select():
        try:
            data = key.fileobj.recv(4096)
        except OSError:
            data = b""
        if data:
            continue
        selector.unregister(key.fileobj)
        key.fileobj.close()
        reconnects += 1
        open_one(key.data)
