"""Virtual serial lines: pseudo-terminals standing in for serial cables."""

from __future__ import annotations

import contextlib
import os
import pty
import re
import termios
from pathlib import Path

from .core import sounder  # the pseudo-terminal's read and write

from .core import poll, TestFailure


class SerialLine:
    """A pseudo-terminal standing in for a serial cable on COMn: the program
    opens the slave through the port link, the test works the master."""

    def __init__(self, wine, number):
        self.wine = wine
        self.number = number
        self.master, self.slave = pty.openpty()
        self.path = os.ttyname(self.slave)
        wine.point_port(number, self.path)

    def is_open(self):
        """Whether a Wine program holds the port open: wineserver keeps the
        device's descriptor for as long as a handle to it exists."""
        pid = self.wine.server_pid()
        if pid is None:
            return False
        with contextlib.suppress(OSError):
            for fd in Path(f"/proc/{pid}/fd").iterdir():
                with contextlib.suppress(OSError):
                    if os.readlink(fd) == self.path:
                        return True
        return False

    def wait_open(self, timeout=10):
        poll(self.is_open, timeout, f"COM{self.number} to be opened")

    def wait_closed(self, timeout=10):
        poll(lambda: not self.is_open(), timeout, f"COM{self.number} to be closed")

    def _configured(self):
        return not (termios.tcgetattr(self.slave)[3] & termios.ICANON)

    def wait_ready(self, timeout=10):
        """Open and configured: Wine's SetCommState switches the line out of
        canonical mode; bytes written before that would pass the line discipline."""
        self.wait_open(timeout)
        poll(self._configured, timeout, f"COM{self.number} to be configured by SetCommState")

    def speed(self):
        ispeed = termios.tcgetattr(self.slave)[4]
        for name in dir(termios):
            if re.fullmatch(r"B\d+", name) and getattr(termios, name) == ispeed:
                return int(name[1:])
        return None

    def write(self, data, timeout=10):
        try:
            sounder.write_all(self.master, bytes(data), timeout)
        except TimeoutError as e:
            raise TestFailure(f"COM{self.number}: the line did not take the bytes: {e}") from None

    def read(self, count, timeout=10):
        """Bytes the program sent on the line."""
        return sounder.read_up_to(self.master, count, timeout)

    def unplug(self):
        """Pulls the cable while the program may hold the port."""
        sounder.hang_up(self)

    def close(self):
        self.wine.point_port(self.number, self.wine.unplugged)
        self.unplug()
