#!/usr/bin/env python3
"""Time from Start to the first depth with the Config page's baud rate set to
Auto, for a simulated sounder at each of the six rates, under Wine. A
benchmark, not a test: it prints one table.

    python3 bench/autobaud_wine.py --build build/win64 [--runs 5] [--rate 10]

The sounder sends DPT sentences at --rate a second; at a line speed other
than its own Bathyra gets what a UART at that speed would see (the
simulator's --sounder-baud). Each run presses Start (Auto) and, once the port
is open, empties the terminal of what it held and lets the sounder talk; it
waits for the first depth in the stand-in host's log and presses Stop. The
table gives the median, least and most of --runs runs per rate, timed in
kelapi.log from Start's kelDepthOn (made just before the port opens) to the
first depth.
"""

import argparse
import statistics
import sys
import termios
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "wine"))
import harness  # noqa: E402
import road  # noqa: E402
import sounder  # noqa: E402


def depth_count(case):
    return sum(1 for c in case.host_calls() if c.name == "kelSetDepth" and c.args and float(c.args[0]) != 0)


def start_to_depth(case, skip):
    """Seconds from the last run's kelDepthOn (Start's last host call before
    the port opens) to the first depth after it, both timed by kelapi.log."""
    calls = case.host_calls()[skip:]
    on = next(c.time_us for c in calls if c.name == "kelDepthOn")
    first = next(c.time_us for c in calls
                 if c.name == "kelSetDepth" and c.args and float(c.args[0]) != 0 and c.time_us >= on)
    return (first - on) / 1e6


def one_run(rig, rate, sentences_per_second):
    """Seconds from Start (its kelDepthOn) to the first depth."""
    before = depth_count(rig.case)
    skip = len(rig.case.host_calls())
    rig.case.probe("click", road.FORM, road.IDS["bStart"])
    harness.poll(rig.line.reader_present, 20, "the port to open")
    # A UART keeps nothing from before its port was opened; the terminal does
    # (written at whatever speed the last run left): each run starts clean.
    termios.tcflush(rig.line.slave, termios.TCIFLUSH)
    def send(n):
        rig.line.write_line(sounder.dpt(1 + n / 100, decimals=2), timeout=2)

    with harness.sounding(send, 1 / sentences_per_second):
        clicked = time.monotonic()
        while depth_count(rig.case) == before:
            if time.monotonic() - clicked > 120 * harness.TIMEOUT_SCALE:
                raise harness.TestFailure(f"no depth at {rate} baud within 120 s")
            time.sleep(0.02)
        took = start_to_depth(rig.case, skip)
    rig.press_stop()
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="cross build folder")
    parser.add_argument("--runs", type=int, default=5, help="runs per rate (5)")
    parser.add_argument("--rate", type=float, default=10, help="sentences a second (10)")
    args = parser.parse_args()
    build = harness.find_build_dir(args.build)
    harness.enter_for(build)
    harness.install_signal_exits()

    results = {}
    with harness.Session(build, build / "bench-autobaud") as session, road.Road(session, "autobaud") as rig:
        try:
            for baud in sounder.BAUD_RATES:
                rig.line.close()
                rig.line = sounder.Sounder(4800, sounder_baud=baud)
                session.wine.point_port(road.PORT, rig.line.path)
                results[baud] = []
                for run in range(args.runs):
                    # A fresh program each run: every hunt starts as a user's first one.
                    rig.start_programs()
                    rig.select_page(road.CONFIG_PAGE)
                    rig.case.probe("set-text", road.FORM, road.IDS["cPort"], road.PORT)
                    rig.case.probe("set-text", road.FORM, road.IDS["cBaud"], "Auto")
                    took = one_run(rig, baud, args.rate)
                    rig.close_programs()
                    results[baud].append(took)
                    print(f"# sounder at {baud}: first depth {took:.2f} s after Start", file=sys.stderr, flush=True)
        except harness.TestFailure as e:
            rig.case.screenshot("failure")
            rig.case.keep_files()
            sys.exit(f"autobaud_wine: {e}")

    print()
    harness.print_timing_label()
    print(f"Start to first depth with Auto, {args.rate:g} DPT sentences a second, {args.runs} runs per rate")
    print(f"{'sounder rate':>12}  {'median':>8}  {'least':>8}  {'most':>8}")
    for baud, times in results.items():
        print(f"{baud:>12}  {statistics.median(times):>7.2f}s  {min(times):>7.2f}s  {max(times):>7.2f}s")


if __name__ == "__main__":
    main()
