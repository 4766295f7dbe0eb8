"""The win32 build on a kernel that refuses 32-bit programs: a runner that
needs Wine's 32-bit loader starts itself again inside the user-mode
emulation's namespace (scripts/i386-emulation.sh), so that every runner (the
tests, the demo, the benchmarks) takes the one road the test command takes."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

from .build import Build
from .core import HarnessError, log

SCRIPT = Path(__file__).resolve().parents[3] / "scripts" / "i386-emulation.sh"
LOADER32 = "/usr/lib/wine/wine"


def emulator():
    """The emulator this process runs under ("qemu-i386 10.0.13"), or None."""
    return os.environ.get("BATHYRA_I386_EMULATION") or None


def _runs_32bit_natively():
    try:
        return subprocess.run([LOADER32, "--version"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=60).returncode == 0
    except OSError:  # "Exec format error": the kernel refuses it
        return False


def enter_for(build_dir):
    """Returns when this process can run the build's programs; otherwise
    replaces it with the same command inside the emulation, or raises
    HarnessError when the emulation cannot be had."""
    if emulator() or Build(Path(build_dir)).arch != "win32" or not os.path.exists(LOADER32):
        return
    if _runs_32bit_natively():
        return
    check = subprocess.run(["bash", str(SCRIPT), "check"], capture_output=True, text=True)
    if check.returncode != 0:
        said = (check.stdout + check.stderr).strip().splitlines() or [f"exit {check.returncode}"]
        raise HarnessError(f"this kernel cannot run 32-bit programs and the emulation failed: {said[-1]}")
    log(f"this kernel cannot run 32-bit programs: again inside the user-mode emulation ({check.stdout.strip()})")
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvp("bash", ["bash", str(SCRIPT), "run", sys.executable, *sys.argv])


def print_timing_label():
    """Labels the figures that follow when they were measured under the emulation."""
    if name := emulator():
        print(f"measured under user-mode emulation ({name}): the 32-bit programs' processor is emulated in "
              "software, so times and CPU shares are not a real machine's", flush=True)
