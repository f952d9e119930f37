#!/usr/bin/env python3
"""A stand-in browser engine that speaks the DevTools protocol badly.

Started by the runtime in place of the real engine (through a wrapper on the
engine's command line). It opens a DevTools WebSocket endpoint on loopback,
announces it in DevToolsActivePort of the profile as the real engine does,
and before answering the first command sends a burst of malformed and
unexpected messages. Every command is then answered with an empty result,
except Target.createTarget, which fails. It ends when the runtime disconnects.
"""
import base64
import hashlib
import json
import os
import socket
import struct
import sys

GARBAGE = [
    b"this is not json {",
    b"[1, 2, 3]",
    b'"a string"',
    b'{"id": "seven", "result": {}}',
    b'{"method": 42}',
    b'{"params": {}}',
    b'{"id": 987654, "result": {}}',
    b'{"method": "Target.attachedToTarget", "params": "oops"}',
    b'{"method": "Target.attachedToTarget", "params": {"sessionId": 5, "targetInfo": []}}',
    b'{"method": "Target.attachedToTarget", "params": {"sessionId": "S", "targetInfo": '
    b'{"targetId": "T", "type": "page", "openerId": "nobody"}}}',
    b'{"method": "Fetch.requestPaused", "sessionId": "unknown", "params": {"requestId": 1}}',
    b'{"method": "Browser.downloadProgress", "params": {"guid": null, "state": 3}}',
    b'{"method": "Browser.downloadWillBegin", "params": []}',
    b'{"method": "Target.detachedFromTarget", "params": {"sessionId": ["x"]}}',
    "{\"method\": \"Page.frameNavigated\", \"params\": {\"frame\": {\"url\": \"\u4e2d\"}}}".encode(),
]


def frame(payload, opcode=1):
    head = bytes([0x80 | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    elif n < 65536:
        head += bytes([126]) + struct.pack(">H", n)
    else:
        head += bytes([127]) + struct.pack(">Q", n)
    return head + payload


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def read_frame(conn):
    b0, b1 = read_exact(conn, 2)
    n = b1 & 0x7F
    if n == 126:
        n = struct.unpack(">H", read_exact(conn, 2))[0]
    elif n == 127:
        n = struct.unpack(">Q", read_exact(conn, 8))[0]
    mask = read_exact(conn, 4) if b1 & 0x80 else b"\0\0\0\0"
    data = bytearray(read_exact(conn, n))
    for i in range(n):
        data[i] ^= mask[i % 4]
    return b0 & 0x0F, bytes(data)


def main():
    profile = next(a.split("=", 1)[1] for a in sys.argv if a.startswith("--user-data-dir="))
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    port = server.getsockname()[1]
    with open(os.path.join(profile, "DevToolsActivePort"), "w") as f:
        f.write("%d\n/devtools/browser/fake\n" % port)
    conn, _ = server.accept()
    request = b""
    while b"\r\n\r\n" not in request:
        request += conn.recv(4096)
    key = next(line.split(b":", 1)[1].strip() for line in request.split(b"\r\n")
               if line.lower().startswith(b"sec-websocket-key:"))
    accept = base64.b64encode(hashlib.sha1(key + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
    conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                 b"Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + b"\r\n\r\n")
    sent_garbage = False
    try:
        while True:
            opcode, data = read_frame(conn)
            if opcode == 8:
                break
            if opcode != 1:
                continue
            command = json.loads(data)
            if not sent_garbage:
                sent_garbage = True
                for g in GARBAGE:
                    conn.sendall(frame(g))
                conn.sendall(frame(b"\xff\xfe\x00binary", opcode=2))
            if command.get("method") == "Target.createTarget":
                answer = {"id": command["id"], "error": {"code": -32000, "message": "no pages here"}}
            else:
                answer = {"id": command["id"], "result": {}}
            conn.sendall(frame(json.dumps(answer).encode()))
    except (EOFError, ConnectionError):
        pass


if __name__ == "__main__":
    main()
