"""Runs Bathyra under Wine beside the stand-in Kelmap host, with the sounder
simulator on a pseudo-terminal mapped to COM1.

With a display (DISPLAY set) the programs run there: press Start on
Bathyra's window and watch the depths; close the window to end the demo.
Without one they run on Xvfb: the script fills in the Config page, presses
Start, lets depths flow, saves screenshots (Bathyra's title with the depth,
its Raw Data page, the host with the last depth), prints their paths and a
summary, presses Stop and closes both programs.
"""

import argparse
import os
import shutil
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "wine"))
import harness  # noqa: E402
import road  # noqa: E402
import sounder  # noqa: E402

BAUD = 4800


class Feeder:
    """Writes simulated sentences at a fixed rate while Bathyra holds the port
    open, on a thread of its own, so that a user can stop and start at will."""

    def __init__(self, line, lines, rate):
        self.line = line
        self.lines = lines
        self.rate = rate
        self.stop = threading.Event()
        self.error = None
        self.thread = threading.Thread(target=self._run, name="sounder", daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join(30)

    def _run(self):
        try:
            for text in self.lines:
                while not self.line.reader_present():
                    if self.stop.wait(0.2):
                        return
                if self.stop.is_set():
                    return
                try:
                    self.line.write_line(text, timeout=5)
                except TimeoutError:
                    continue  # the reader went away with the line full; wait for it again
                if self.stop.wait(1 / self.rate):
                    return
        except OSError as e:
            self.error = e


def run_unattended(rig, feeder, seconds, rate):
    case, line = rig.case, rig.line
    rig.press_start(BAUD)
    rig.select_page(road.MAIN_PAGE)
    wanted = max(1, round(seconds * rate))
    print(f"Start pressed; {wanted} sentences at {rate:g} a second ...", flush=True)
    harness.poll(lambda: line.lines_sent >= wanted or feeder.error, seconds * 3 + 30,
                 f"{wanted} sentences to be written")
    feeder.stop.set()
    feeder.thread.join(30)
    if feeder.error:
        raise feeder.error
    line.drain(20)
    # Every sentence of the simulator is a depth sentence: wait for the host to have them all.
    try:
        harness.poll(lambda: len(rig.host_depths()) >= line.lines_sent, 20, "the host to receive every depth", 0.2)
    except harness.TestFailure as e:
        print(f"warning: {e}", flush=True)
    depths = rig.host_depths()
    title = case.caption(road.FORM)

    shots = [case.screenshot("bathyra-title", rig.crop(road.FORM))]
    rig.select_page(road.RAW_DATA_PAGE)
    time.sleep(0.5)
    shots.append(case.screenshot("bathyra-raw-data", rig.crop(road.FORM)))
    rig.select_page(road.MAIN_PAGE)
    shots.append(case.screenshot("host", rig.crop(road.HOST)))
    shots.append(case.screenshot("screen"))

    last_sent = "none" if line.last_depth is None else f"{line.last_depth:.2f} m"
    print("\nsummary", flush=True)
    print(f"  lines sent:            {line.lines_sent} ({line.bytes_sent} bytes) on COM{road.PORT}")
    print(f"  depths host received:  {len(depths)}")
    print(f"  last depth sent:       {last_sent}")
    print(f"  last depth received:   {f'{depths[-1]:.2f} m' if depths else 'none'}")
    print(f"  Bathyra's title:       {title}")
    print("  screenshots:")
    for shot in shots:
        print(f"    {shot}")
    print(flush=True)
    calls = len(case.host_calls())
    rig.press_stop()
    after = ", ".join(call.short() for call in case.host_calls()[calls:])
    print(f"Stop pressed; COM{road.PORT} closed; host calls of Stop: {after}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="cross build folder")
    parser.add_argument("--seconds", type=float, default=15, help="how long depths flow without a display (15)")
    parser.add_argument("--rate", type=float, default=2, help="sentences a second (2)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the simulated passage (1)")
    args = parser.parse_args()
    if not (0 < args.rate <= 10 and args.seconds > 0):
        parser.error("rate must be above 0 and at most 10, seconds above 0")
    build = harness.find_build_dir(args.build)
    harness.enter_for(build)
    interactive = bool(os.environ.get("DISPLAY"))
    if interactive:
        os.environ["BATHYRA_USE_DISPLAY"] = "1"

    demo = build / "demo"
    saved = demo / "Bathyra.ini"  # settings persist between demo runs
    harness.install_signal_exits()
    with harness.Session(build, demo / "screenshots") as session, road.Road(session, "demo") as rig:
        print(f"sounder simulator on {rig.line.path}, mapped to COM{road.PORT}", flush=True)
        rig.start_programs(saved)
        lines = sounder.simulated_lines(args.seed, ("SD",), sounder.KINDS, decimals=2)
        with Feeder(rig.line, lines, args.rate) as feeder:
            if interactive:
                print(f"On the Config page choose port {road.PORT} and {BAUD} baud, press Start and watch; "
                      "close Bathyra's window to end the demo.", flush=True)
                while rig.bathyra.running():
                    time.sleep(0.5)
                print(rig.line.summary())
            else:
                try:
                    run_unattended(rig, feeder, args.seconds, args.rate)
                except harness.TestFailure as e:
                    rig.case.screenshot("failure")
                    rig.case.keep_files()
                    sys.exit(f"demo: {e}")
        if rig.bathyra.running():
            rig.close_programs()
            print("Bathyra and the host closed.", flush=True)
        else:
            rig.case.probe("close", road.HOST, allowed=(0, 1))
            rig.host.wait(20)
        ini = rig.case.folder / "Bathyra.ini"
        if ini.is_file():
            saved.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(ini, saved)


if __name__ == "__main__":
    main()
