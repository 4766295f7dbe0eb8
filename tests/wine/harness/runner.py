"""Registering tests and running each in its own Case."""

from __future__ import annotations

import contextlib
import signal
import time
import traceback
from dataclasses import dataclass
from pathlib import Path

from .case import Case
from .core import TIMEOUT_SCALE, TestFailure, TestSkipped, TestTimeout, log


@dataclass
class Registered:
    name: str
    fn: object
    timeout: float


TESTS = []


def wine_test(timeout=60):
    def register(fn):
        name = fn.__name__.removeprefix("test_")
        if any(t.name == name for t in TESTS):
            raise ValueError(f"two tests named {name}")
        TESTS.append(Registered(name, fn, timeout))
        return fn
    return register


@contextlib.contextmanager
def _deadline(seconds):
    def expired(signum, frame):
        raise TestTimeout(f"timed out after {seconds:g} s")
    previous = signal.signal(signal.SIGALRM, expired)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def _reason(error):
    if isinstance(error, (TestFailure, TestTimeout)):
        text = str(error)
    else:
        frame = traceback.extract_tb(error.__traceback__)[-1]
        text = f"{type(error).__name__}: {error} ({Path(frame.filename).name}:{frame.lineno})"
    return " ".join(text.split())


def run_tests(session, tests):
    """Runs each test in its own Case; prints PASS/FAIL lines and the summary.
    Returns the number of failures."""
    passed = failed = skipped = 0
    for test in tests:
        started = time.monotonic()
        case = Case(session, test.name)
        error = None
        try:
            with _deadline(test.timeout * TIMEOUT_SCALE):
                test.fn(case)
        except (KeyboardInterrupt, SystemExit):
            case.close()
            raise
        except TestSkipped as e:
            case.close()
            skipped += 1
            print(f"SKIP {test.name}: {e}", flush=True)
            continue
        except Exception as e:
            error = e
        if error is not None:
            with contextlib.suppress(Exception):
                case.screenshot("failure")
            with contextlib.suppress(Exception):
                case.keep_files()
        problems = case.close()
        if error is None and problems:
            error = TestFailure("; ".join(problems))
        if error is None:
            passed += 1
            print(f"PASS {test.name}", flush=True)
        else:
            failed += 1
            print(f"FAIL {test.name}: {_reason(error)}", flush=True)
        log(f"{test.name}: {time.monotonic() - started:.1f} s")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""), flush=True)
    return failed


def install_signal_exits():
    """SIGTERM and SIGHUP unwind like Ctrl-C, so every cleanup block runs."""
    def leave(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGHUP, leave)
