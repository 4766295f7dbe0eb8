"""What every part of the harness shares: the constants, the failures a
test can end in, the checks, and running a command to its end."""

from __future__ import annotations

import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools" / "sounder"))
import sounder  # noqa: E402,F401  (the pseudo-terminal's read and write, for the other modules)

COM_PORTS = range(1, 10)
PREFIX_SCHEMA = "1"
SCREEN = (1280, 1024)




def _timeout_scale():
    """BATHYRA_WINE_TIMEOUT_SCALE stretches each test's time limit and the long
    run's, for a machine far slower than the one they were set on. A limit is
    a watchdog against a hang, not a measure: under the user-mode emulation
    of 32-bit programs (scripts/i386-emulation.sh), whose processor is
    emulated in software, it is doubled unless the variable says otherwise."""
    default = "2" if os.environ.get("BATHYRA_I386_EMULATION") else "1"
    text = os.environ.get("BATHYRA_WINE_TIMEOUT_SCALE", default)
    try:
        value = float(text)
    except ValueError:
        value = 0.0
    if not 1 <= value <= 100:
        raise SystemExit(f"BATHYRA_WINE_TIMEOUT_SCALE must be a number from 1 to 100, not {text!r}")
    return value


TIMEOUT_SCALE = _timeout_scale()


class TestFailure(AssertionError):
    pass


class TestTimeout(Exception):
    pass


class TestSkipped(Exception):
    """A test that makes no sense for this build; its reason is printed."""


def skip_unless(condition, reason):
    if not condition:
        raise TestSkipped(reason)


class HarnessError(RuntimeError):
    """The environment, not the program under test, is at fault."""


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise TestFailure(f"{what}: expected {expected!r}, got {actual!r}")


def poll(predicate, timeout, what, interval=0.05):
    """Returns the first truthy value of predicate(); fails after timeout s."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TestFailure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def unescape(text):
    """Undoes uiprobe's escaping of backslash, CR, LF and TAB."""
    table = {"\\": "\\", "r": "\r", "n": "\n", "t": "\t"}
    return re.sub(r"\\(.)", lambda m: table.get(m.group(1), m.group(0)), text)



def run_collected(args, env, timeout):
    """Runs a command to its end; None when it overran and was killed.

    Output goes through files, not pipes: a Wine program that boots the
    prefix's services hands them its standard handles, and a pipe would stay
    open until they exit."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                start_new_session=True)
        try:
            code = proc.wait(timeout)
        except subprocess.TimeoutExpired:
            _end_process(proc, signal.SIGKILL, 5)
            return None
        except BaseException:
            _end_process(proc, signal.SIGKILL, 5)
            raise
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(args, code, out.read(), err.read())


def _end_process(proc, first_signal, grace):
    """Ends one child we started, by its id; SIGKILL if it ignores the first signal."""
    if proc.poll() is not None:
        return
    with contextlib.suppress(ProcessLookupError):
        proc.send_signal(first_signal)
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError):
            proc.kill()
        proc.wait(5)



def log(message):
    print(f"# {message}", file=sys.stderr, flush=True)
