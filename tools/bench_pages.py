"""What the benchmark scripts share about the pages they serve: a page a
benchmark program under Wine prints for them, and the answer that serves one
from a loopback HTTP handler."""
import os
import subprocess


def program_page(build, program, switch):
    """The page `program` (under Wine, in the build tree's prefix) prints
    when started with `switch` alone, as bytes."""
    command = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "wine-run"),
               "--prefix", os.path.join(os.path.abspath(build), "wine", "prefix"), "--",
               os.path.abspath(program), switch]
    out = subprocess.run(command, stdout=subprocess.PIPE, check=True, timeout=300)
    return out.stdout.replace(b"\r\n", b"\n")


def answer(handler, body, kind="text/html; charset=utf-8"):
    """Answers the handler's request with `body`, never cached."""
    handler.send_response(200)
    handler.send_header("Content-Type", kind)
    handler.send_header("Content-Length", str(len(body)))
    handler.send_header("Cache-Control", "no-store")
    handler.end_headers()
    handler.wfile.write(body)
