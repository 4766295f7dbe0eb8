#!/usr/bin/env python3
"""A long run of the whole road under Wine: numbered sentences written
unpaced into the sounder's pseudo-terminal on COM1, through Bathyra.exe, to
kelSetDepth in the stand-in kelapi.dll's log, with Bathyra's handles,
threads and memory sampled along the way. A benchmark, not a test (the test
command runs a shorter run of the same code, tests/wine/test_longrun.py).

    python3 bench/longrun_wine.py --build build/win32 [--sentences 500000] [--samples 25]

Prints the samples and one table: sentences arrived, doubled, out of order
and stray; the rate; the figures at the end against those after the raw-data
log first reached its bound of 1,000 lines.
"""

import argparse
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "wine"))
import harness  # noqa: E402
import road  # noqa: E402
from test_longrun import HANDLE_SLACK, WARMED_UP, growth_after_warm_up  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="cross build folder")
    parser.add_argument("--sentences", type=int, default=500000, help="sentences to send (500000)")
    parser.add_argument("--samples", type=int, default=25, help="samples of the process along the way (25)")
    args = parser.parse_args()
    build = harness.find_build_dir(args.build)
    harness.enter_for(build)
    harness.install_signal_exits()

    with harness.Session(build, build / "bench-longrun") as session, road.Road(session, "longrun") as rig:
        rig.start_programs()
        rig.press_start(115200)
        log = lambda text: print(text, file=sys.stderr, flush=True)  # noqa: E731
        samples, tally, seconds = road.long_run(rig, args.sentences, args.samples, log)
        bytes_sent = rig.line.bytes_sent
        rig.press_stop()
        rig.close_programs()

    print(f"{'sentences at the host':>24} {'handles':>8} {'threads':>8} {'private KiB':>12} {'working set KiB':>16}")
    for arrived, s in samples:
        print(f"{arrived:>24,} {s['handles']:>8} {s['threads']:>8} {s['private_kib']:>12,} {s['working_set_kib']:>16,}")
    warm, last = growth_after_warm_up(samples)
    print()
    harness.print_timing_label()
    print(f"sentences sent / arrived once     {args.sentences:,} / {tally.arrived:,}")
    print(f"doubled / out of order / stray    {tally.doubled} / {tally.out_of_order} / {tally.strays}")
    print(f"time, rate                        {seconds:.0f} s, {tally.arrived / seconds:,.0f} sentences/s, "
          f"{bytes_sent / seconds:,.0f} B/s")
    print(f"after {WARMED_UP:,} sentences -> end   handles {warm['handles']} -> {last['handles']}, "
          f"threads {warm['threads']} -> {last['threads']}, private {warm['private_kib']:,} -> "
          f"{last['private_kib']:,} KiB, working set {warm['working_set_kib']:,} -> {last['working_set_kib']:,} KiB")
    ok = (tally.arrived == args.sentences and not (tally.doubled or tally.out_of_order or tally.strays)
          and last["threads"] == warm["threads"] and last["handles"] - warm["handles"] <= HANDLE_SLACK)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
