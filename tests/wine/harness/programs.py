"""Programs under test, the message boxes they show and the host calls
the stand-in host library logs."""

from __future__ import annotations

import signal
import subprocess
from dataclasses import dataclass

from .core import TIMEOUT_SCALE, _end_process, TestFailure


class Program:
    """One Windows program started with wine; its Unix pid is the process itself."""

    def __init__(self, name, proc, out_path, err_path):
        self.name = name
        self.proc = proc
        self.out_path = out_path
        self.err_path = err_path

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=20):
        """The exit code, within `timeout` seconds stretched as every
        watchdog is (TIMEOUT_SCALE): under emulation on a loaded machine a
        shutdown has taken longer than 20 s."""
        limit = timeout * TIMEOUT_SCALE
        try:
            return self.proc.wait(limit)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"{self.name} did not exit within {limit:g} s") from None

    def stdout(self):
        return self.out_path.read_text(errors="replace")

    def stderr(self):
        return self.err_path.read_text(errors="replace")

    def kill(self):
        _end_process(self.proc, signal.SIGKILL, 5)


@dataclass
class MessageBox:
    caption: str
    texts: list
    icon: str
    buttons: list
    pressed: bool

    @property
    def text(self):
        return "\n".join(self.texts)


@dataclass
class HostCall:
    """One line of the stand-in kelapi.dll's log:
    <microseconds> <operation>[ <argument>] -> <result>[ <detail>]"""
    time_us: int
    name: str
    args: list
    result: str = ""
    detail: str = ""

    @staticmethod
    def parse(line):
        call, _, outcome = line.partition(" -> ")
        words = call.split()
        if len(words) < 2 or not words[0].isdigit():
            raise TestFailure(f"unreadable kelapi.log line {line!r}")
        result, _, detail = outcome.partition(" ")
        return HostCall(int(words[0]), words[1], words[2:], result, detail)

    def short(self):
        return " ".join([self.name] + self.args)
