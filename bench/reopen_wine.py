#!/usr/bin/env python3
"""A run through its adapter's absence under Wine: how soon depths flow once
the adapter is back, and what Bathyra costs while it is away. A benchmark,
not a test: it prints one table.

    python3 bench/reopen_wine.py --build build/win64 [--rounds 10] [--seconds 20]

(a) time from the adapter's return to the first depth: the pseudo-terminal
    behind COM1 is closed (as a pulled adapter) and COM1 refused for a while
    (mapped to a directory), then a new pseudo-terminal takes its place, from
    which moment a sounder writes a numbered DPT sentence every 100 ms; the
    time runs to the first kelSetDepth of one of them in kelapi.log. The
    absence lasts 3 s plus a random part of the 2 s retry interval, so the
    rounds meet the retry timer at every phase.
(b) CPU time (utime + stime of /proc/<pid>/stat) of Bathyra's process over
    --seconds while the adapter is away, and for comparison with the port
    open and the line silent.

Without a display of its own it runs on Xvfb. No click is made after Start.
"""

import argparse
import random
import statistics
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent
sys.path.insert(0, str(ROOT.parent / "tests" / "wine"))
sys.path.insert(0, str(ROOT))
import harness  # noqa: E402
from road_wine import CpuMeter, bathyra_pid  # noqa: E402

FORM = "TForm1"
HOST = "KelmapStandIn"
IDS = harness.control_ids()


def first_depth_after(case, number_from):
    """The kelapi.log time (s) of the first depth numbered number_from or later."""
    for call in case.host_calls():
        if call.name == "kelSetDepth" and call.args and round(float(call.args[0]) * 100) >= number_from:
            return call.time_us / 1e6
    return None


class Sounder:
    """Numbered DPT sentences (depth = number / 100 m) every 100 ms on a line."""

    def __init__(self, line, first):
        self.line, self.next = line, first
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.is_set():
            try:
                self.line.write(f"$SDDPT,{self.next / 100:.2f},0.0\r\n".encode(), timeout=1)
            except Exception:
                return  # the line was pulled under it
            self.next += 1
            time.sleep(0.1)

    def end(self):
        self.stop.set()
        self.thread.join(5)
        return self.next


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="cross build folder")
    parser.add_argument("--rounds", type=int, default=10, help="pulls and returns for (a) (10)")
    parser.add_argument("--seconds", type=float, default=20, help="length of each CPU measurement (20)")
    args = parser.parse_args()
    build = harness.find_build_dir(args.build)
    harness.enter_for(build)
    harness.install_signal_exits()
    rng = random.Random(15)
    returns = []

    with harness.Session(build, build / "bench-reopen") as session:
        case = harness.Case(session, "reopen")
        try:
            case.install(kelhost=True)
            case.start("kelhost.exe")
            case.wait_window(HOST)
            bathyra = case.start("Bathyra.exe")
            case.wait_window(FORM)
            line = case.serial_line(1)
            case.probe("set-text", FORM, IDS["cPort"], 1)
            case.probe("set-text", FORM, IDS["cBaud"], 4800)
            case.probe("click", FORM, IDS["bStart"])
            line.wait_ready(20)
            pid = bathyra_pid(bathyra)

            meter = CpuMeter([pid])
            time.sleep(args.seconds)
            open_idle = meter.shares()[0]

            number = 1
            for round_ in range(args.rounds):
                sounder = Sounder(line, number)
                harness.poll(lambda: first_depth_after(case, number) is not None, 20, "depths before the pull")
                number = sounder.end()
                line.unplug()
                case.port_to_directory(1)
                if round_ == 0:
                    meter = CpuMeter([pid])
                    time.sleep(args.seconds)
                    away = meter.shares()[0]
                else:
                    time.sleep(3 + rng.uniform(0, 2))
                back = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
                line = case.serial_line(1)
                sounder = Sounder(line, number)
                harness.poll(lambda: first_depth_after(case, number) is not None, 20, "a depth after the return")
                returns.append(first_depth_after(case, number) - back)
                number = sounder.end()
                print(f"# round {round_ + 1}: {1000 * returns[-1]:.0f} ms", file=sys.stderr, flush=True)
            case.keep_files()
            case.probe("click", FORM, IDS["bStop"])
            case.probe("close", FORM)
            bathyra.wait(30)
        except harness.TestFailure as e:
            case.screenshot("failure")
            case.keep_files()
            sys.exit(f"reopen_wine: {e}")
        finally:
            case.close()

    ms = sorted(1000 * r for r in returns)
    print()
    harness.print_timing_label()
    print(f"{'measurement':<52} {'value':>20}")
    print(f"{'-' * 52} {'-' * 20}")
    print(f"{f'(a) return to first depth, median of {len(ms)}':<52} {statistics.median(ms):>17.0f} ms")
    print(f"{'(a) return to first depth, least / most':<52} {f'{ms[0]:.0f} / {ms[-1]:.0f} ms':>20}")
    print(f"{f'(b) CPU while the adapter is away, {args.seconds:g} s':<52} {away:>13.2f} % core")
    print(f"{f'(b) CPU with the port open and silent, {args.seconds:g} s':<52} {open_idle:>13.2f} % core")


if __name__ == "__main__":
    main()
