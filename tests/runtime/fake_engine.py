#!/usr/bin/env python3
"""A stand-in browser engine that speaks the DevTools protocol badly.

Started by the runtime in place of the real engine (through a wrapper on the
engine's command line). It speaks the protocol on the engine's pipe as the
real engine does (JSON messages ending in a NUL byte, read from descriptor 3
and written to 4), and before answering the first command sends a burst of
malformed and unexpected messages. Every command is then answered with an
empty result, except Target.createTarget, which fails. It ends when the
runtime closes the pipe, unless started with --korvac-outlive-pipe: then it
stays, as an engine hanging on its own would, deaf to SIGTERM too.
"""
import json
import os
import signal
import sys
import time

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
    # A download whose id steers out of the staging folder, at a file that
    # the test planted beside it.
    b'{"method": "Browser.downloadWillBegin", "params": {"guid": "..\\\\victim.txt", '
    b'"url": "http://x/", "suggestedFilename": "a"}}',
    # Half of a surrogate pair, escaped as the engine writes it.
    b'{"method": "Target.attachedToTarget", "params": {"sessionId": "S2", "targetInfo": '
    b'{"targetId": "W1", "type": "worker", "url": "lone\\ud800surrogate"}}}',
]


def outlive_the_pipe():
    if "--korvac-outlive-pipe" in sys.argv:
        time.sleep(600)


def main():
    if "--remote-debugging-pipe" not in sys.argv:
        sys.exit("fake engine: started without --remote-debugging-pipe")
    if "--korvac-outlive-pipe" in sys.argv:
        # Deaf from the start, so only a kill ends it, whenever the asking comes.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    commands = os.fdopen(3, "rb", buffering=0)
    answers = os.fdopen(4, "wb", buffering=0)
    pending = b""
    sent_garbage = False
    while True:
        while b"\0" not in pending:
            chunk = commands.read(65536)
            if not chunk:
                return outlive_the_pipe()
            pending += chunk
        data, pending = pending.split(b"\0", 1)
        command = json.loads(data)
        out = b""
        if not sent_garbage:
            sent_garbage = True
            out += b"".join(g + b"\0" for g in GARBAGE)
        if command.get("method") == "Target.createTarget":
            answer = {"id": command["id"], "error": {"code": -32000, "message": "no pages here"}}
        else:
            answer = {"id": command["id"], "result": {}}
        answers.write(out + json.dumps(answer).encode() + b"\0")


if __name__ == "__main__":
    main()
