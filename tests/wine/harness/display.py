"""The X display the programs run on."""

from __future__ import annotations

import os
import select
import signal
import subprocess
import time

from .core import _end_process, HarnessError, SCREEN


class Display:
    """Xvfb on a free display number, or the caller's display."""

    def __init__(self, log_path):
        self.log_path = log_path
        self.name = None
        self.proc = None

    def start(self):
        if os.environ.get("BATHYRA_USE_DISPLAY") == "1":
            self.name = os.environ.get("DISPLAY")
            if not self.name:
                raise HarnessError("BATHYRA_USE_DISPLAY=1 but DISPLAY is unset")
            return
        read_end, write_end = os.pipe()
        try:
            with open(self.log_path, "ab") as log:
                self.proc = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                     "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                    start_new_session=True)
            os.close(write_end)
            write_end = -1
            text = b""
            deadline = time.monotonic() + 20
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise HarnessError(f"Xvfb did not start; see {self.log_path}")
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    chunk = os.read(read_end, 64)
                    if not chunk:
                        raise HarnessError(f"Xvfb closed its display pipe; see {self.log_path}")
                    text += chunk
            self.name = ":" + text.decode().strip()
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def stop(self):
        if self.proc is None:
            return
        _end_process(self.proc, signal.SIGTERM, 5)
        self.proc = None
