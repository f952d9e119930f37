"""The engine alone, run natively on its DevTools pipe the way the runtime
runs it under Wine (file descriptors 3 and 4, messages ending in a zero
byte), with a minimal client: commands out, messages in. The benchmarks and
the tests that compare the runtime with the engine on its own share it."""
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

# Longest the engine may stay silent while a message is waited for.
ENGINE_SILENCE_S = 30


class EnginePipe:
    """`command` is the engine and its switches; the pipe's switch, the
    profile and the first page's address `url` are added. The profile is `profile` when given (kept), else a
    fresh folder named by `prefix`, removed by close(). Raises OSError when
    the engine cannot be started."""

    def __init__(self, command, profile=None, prefix="korvac-engine-", env=None,
                 url="about:blank"):
        self.own_profile = profile is None
        self.profile = tempfile.mkdtemp(prefix=prefix) if profile is None else profile
        to_engine_r, to_engine_w = os.pipe()
        from_engine_r, from_engine_w = os.pipe()

        def child_fds():
            os.dup2(to_engine_r, 3)
            os.dup2(from_engine_w, 4)

        try:
            self.engine = subprocess.Popen(
                command + ["--remote-debugging-pipe", f"--user-data-dir={self.profile}",
                           url],
                preexec_fn=child_fds, pass_fds=(3, 4), stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, env=env)
        except OSError:
            if self.own_profile:
                shutil.rmtree(self.profile, ignore_errors=True)
            os.close(to_engine_w)
            os.close(from_engine_r)
            raise
        finally:
            os.close(to_engine_r)
            os.close(from_engine_w)
        self.out = os.fdopen(to_engine_w, "wb", buffering=0)
        self.pipe_in = os.fdopen(from_engine_r, "rb", buffering=0)
        self.last_id = 0
        self.buffer = b""
        # Messages that came while call() or wait_for() waited for another.
        self.events = []

    def send(self, method, params=None, session=None):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.out.write(json.dumps(message).encode() + b"\0")
        return self.last_id

    def receive(self, timeout=ENGINE_SILENCE_S):
        """The next message; TimeoutError when none comes in time, EOFError
        when the engine has gone."""
        end = time.monotonic() + timeout
        while b"\0" not in self.buffer:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.pipe_in], [], [], left)[0]:
                raise TimeoutError(f"the engine said nothing for {timeout:.0f} s")
            chunk = self.pipe_in.read(1 << 20)
            if not chunk:
                raise EOFError("the engine closed its pipe")
            self.buffer += chunk
        message, _, self.buffer = self.buffer.partition(b"\0")
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=60):
        """A command's result; RuntimeError when the engine refuses it."""
        wanted = self.send(method, params, session)
        end = time.monotonic() + timeout
        while True:
            message = self.receive(end - time.monotonic())
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def wait_for(self, method, timeout):
        """The first event of the method, kept or to come."""
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                return self.events.pop(i)
        end = time.monotonic() + timeout
        while True:
            message = self.receive(end - time.monotonic())
            if message.get("method") == method:
                return message
            self.events.append(message)

    def close(self):
        self.engine.kill()
        self.engine.wait()
        self.out.close()
        self.pipe_in.close()
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)


def runtime_mode_engine(profile=None, prefix="korvac-engine-"):
    """The engine as the runtime runs it under Wine: headless, in one
    process, in the client's language and locale (cmake/wine-run's, which
    picks the fonts of generic families)."""
    return EnginePipe(
        ["/usr/lib/chromium/chromium", "--headless", "--no-sandbox", "--disable-gpu",
         "--single-process", "--no-first-run", "--lang=zh-CN", "--accept-lang=zh-CN"],
        profile=profile, prefix=prefix,
        env=dict(os.environ, LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8"))
