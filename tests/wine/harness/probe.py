"""uiprobe kept running for a whole test ("uiprobe serve"): starting a Wine
process costs more than most of its commands, some ten times more under the
emulation of 32-bit programs."""

from __future__ import annotations

import contextlib
import re
import secrets
import signal
import subprocess
import time

from .core import _end_process, log


def _escaped(arg):
    return re.sub(r"[\\\r\n\t]", lambda m: {"\\": "\\\\", "\r": "\\r", "\n": "\\n", "\t": "\\t"}[m.group(0)],
                  str(arg))


class ProbeServer:
    """One uiprobe process at a time, started at the first command after a
    stop. Its output goes through files, as a one-off run's does: it may be
    the first Wine process after the wineserver started again, and the
    services it boots then would hold a pipe open."""

    POLL = 0.01

    def __init__(self, wine, exe, state_dir):
        self.wine = wine
        self.exe = exe
        self.out_path = state_dir / "uiprobe-serve.out"
        self.err_path = state_dir / "uiprobe-serve.err"
        self.proc = None
        self.token = None
        self.out_at = self.err_at = 0

    def _start(self):
        self.token = f"uiprobe-done-{secrets.token_hex(8)}"
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(self.wine.command(self.exe, "serve", self.token), env=self.wine.env,
                                         stdin=subprocess.PIPE, stdout=out, stderr=err, start_new_session=True)
        self.out_at = self.err_at = 0

    def stop(self, hung=False):
        """Ends the process; the next command starts another, which sees the
        display density set by then. One that is not hung ends by itself at
        the end of its input."""
        if self.proc is None:
            return
        with contextlib.suppress(OSError):
            self.proc.stdin.close()
        if not hung:
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.proc.wait(5)
        _end_process(self.proc, signal.SIGKILL, 5)
        self.proc = None

    def _read(self, path, at):
        with open(path, "rb") as f:
            f.seek(at)
            return f.read()

    def _once(self, args, timeout):
        if self.proc is None or self.proc.poll() is not None:
            self.stop()
            self._start()
        try:
            self.proc.stdin.write(("\t".join(map(_escaped, args)) + "\n").encode())
            self.proc.stdin.flush()
        except BrokenPipeError:
            pass  # ended meanwhile: seen below
        end = f"{self.token} ".encode()
        deadline = time.monotonic() + timeout
        while True:
            out = self._read(self.out_path, self.out_at)
            at = out.find(end)
            stop = out.find(b"\n", at) if at >= 0 and (at == 0 or out[at - 1] == 0x0A) else -1
            if stop >= 0:
                err = self._read(self.err_path, self.err_at)
                self.out_at += stop + 1
                self.err_at += len(err)
                return subprocess.CompletedProcess(args, int(out[at + len(end):stop]), out[:at], err)
            if self.proc.poll() is not None:
                ended = subprocess.CompletedProcess(args, self.proc.returncode, out,
                                                    self._read(self.err_path, self.err_at))
                self.stop()
                raise _Ended(ended)
            if time.monotonic() >= deadline:
                self.stop(hung=True)
                return None
            time.sleep(self.POLL)

    def run(self, args, timeout):
        """Runs one command as `uiprobe *args` would: its exit code and
        output, or None when it overran (the process is then ended)."""
        try:
            return self._once(args, timeout)
        except _Ended as e:
            # The wineserver was started again, or the session ended, under
            # the command: a fresh process runs it again.
            log(f"uiprobe serve ended (exit status {e.done.returncode}) during {' '.join(map(str, args))}; run again")
        try:
            return self._once(args, timeout)
        except _Ended as e:
            return e.done


class _Ended(Exception):
    def __init__(self, done):
        super().__init__(done.returncode)
        self.done = done
