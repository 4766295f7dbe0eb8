"""One run: the X server, the Wine prefix and its wineserver."""

from __future__ import annotations

import contextlib
import fcntl
import time
from pathlib import Path

from .build import Build
from .core import COM_PORTS, HarnessError, log
from .display import Display
from .probe import ProbeServer
from .wine import Wine


class Session:
    def __init__(self, build_dir, artefacts):
        self.build = Build(Path(build_dir))
        self.artefacts = Path(artefacts).resolve()
        self.state_dir = self.build.root / "wine-tests"
        self.display = None
        self.wine = None
        self.uiprobe = None
        self._lock = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.state_dir.mkdir(parents=True, exist_ok=True)
        self._lock = open(self.state_dir / "lock", "w")
        try:
            fcntl.flock(self._lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            raise HarnessError(f"another test run uses {self.build.root}") from None
        started = time.monotonic()
        self.display = Display(self.state_dir / "xvfb.log")
        self.display.start()
        self.wine = Wine(self.build.root / "wine-prefix", self.display.name, self.state_dir, self.build.arch)
        self.wine.kill_server()  # left behind by an interrupted run
        self.wine.prepare()
        self.wine.start_server()
        self.wine.set_density(None)  # left behind by an interrupted run
        # Boots the prefix's services now, not inside the first test.
        self.wine.run(self.wine.command(self.build.uiprobe, "count", "-"), timeout=120)
        self.uiprobe = ProbeServer(self.wine, self.build.uiprobe, self.state_dir)
        log(f"Wine ({self.wine.arch}, {self.wine.loader}) ready on display {self.display.name} in {time.monotonic() - started:.1f} s")

    def stop(self):
        for step in (self._stop_wine, self._stop_display, self._unlock):
            try:
                step()
            except Exception as e:  # keep going: the other resources still need releasing
                log(f"cleanup: {e}")

    def _stop_wine(self):
        if self.uiprobe is not None:
            self.uiprobe.stop()
            self.uiprobe = None
        if self.wine is not None:
            for n in COM_PORTS:
                with contextlib.suppress(OSError):
                    self.wine.point_port(n, self.wine.unplugged)
            self.wine.stop_server()
            self.wine = None

    def _stop_display(self):
        if self.display is not None:
            self.display.stop()
            self.display = None

    def _unlock(self):
        if self._lock is not None:
            self._lock.close()
            self._lock = None
