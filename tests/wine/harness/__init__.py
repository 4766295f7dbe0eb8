"""Runs the cross-built Windows programs under Wine on a private X display.

One Session per run owns the X server, the Wine prefix (kept in the build
folder and reused) and that prefix's wineserver; one Case per test owns a
fresh temporary folder with copies of the programs, the programs started from
it and its virtual serial lines. Everything is released on every path; only
the artefacts folder stays.

Tests register with @wine_test and take their Case as the one argument.
Standard library only.
"""

from .build import Build, control_ids, find_build_dir, pe_arch
from .case import Case, image_mean
from .core import (COM_PORTS, SCREEN, TIMEOUT_SCALE, HarnessError, TestFailure, TestSkipped, TestTimeout, check,
                   check_equal, log, poll, run_collected, skip_unless, sounder, unescape)
from .display import Display
from .emulation import emulator, enter_for, print_timing_label
from .programs import HostCall, MessageBox, Program
from .runner import TESTS, install_signal_exits, run_tests, wine_test
from .serial_lines import SerialLine
from .session import Session
from .sounding import sounding
from .wine import Wine

__all__ = ["Build", "COM_PORTS", "Case", "Display", "emulator", "enter_for", "HarnessError", "HostCall", "MessageBox", "Program", "SCREEN",
           "SerialLine", "Session", "TESTS", "TIMEOUT_SCALE", "TestFailure", "TestSkipped", "TestTimeout", "Wine", "check",
           "check_equal", "control_ids", "find_build_dir", "image_mean", "install_signal_exits", "log", "pe_arch",
           "poll", "run_collected", "run_tests", "skip_unless", "print_timing_label", "sounder", "unescape", "wine_test"]
