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
sys.path.insert(0, str(ROOT / "tools" / "sounder"))
import harness  # noqa: E402
import sounder  # noqa: E402

FORM = "TForm1"
HOST = "KelmapStandIn"
IDS = harness.control_ids()
PORT = 1
BAUD = 4800
MAIN_PAGE, CONFIG_PAGE, RAW_DATA_PAGE = 0, 1, 2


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


def host_depths(case):
    return [float(call.args[0]) for call in case.host_calls() if call.name == "kelSetDepth" and call.args]


def crop(case, cls):
    left, top, right, bottom = case.rect(cls)
    return max(left, 0), max(top, 0), min(right, harness.SCREEN[0]), min(bottom, harness.SCREEN[1])


def place_host_beside(case):
    """Bathyra stays on top; the host goes to its right so both can be seen."""
    _, top, right, _ = case.rect(FORM)
    case.probe("move", HOST, right + 20, max(top, 0))


def run_unattended(case, bathyra, feeder, seconds, rate):
    case.probe("select-tab", FORM, IDS["PageControl1"], CONFIG_PAGE)
    case.probe("set-text", FORM, IDS["cPort"], PORT)
    case.probe("set-text", FORM, IDS["cBaud"], BAUD)
    case.probe("click", FORM, IDS["bStart"])
    harness.poll(feeder.line.reader_present, 20, f"Bathyra to open COM{PORT} after Start")
    case.probe("select-tab", FORM, IDS["PageControl1"], MAIN_PAGE)
    wanted = max(1, round(seconds * rate))
    print(f"Start pressed; {wanted} sentences at {rate:g} a second ...", flush=True)
    harness.poll(lambda: feeder.line.lines_sent >= wanted or feeder.error, seconds * 3 + 30,
                 f"{wanted} sentences to be written")
    feeder.stop.set()
    feeder.thread.join(30)
    if feeder.error:
        raise feeder.error
    sent = feeder.line.lines_sent
    feeder.line.drain(20)
    # Every sentence of the simulator is a depth sentence: wait for the host to have them all.
    try:
        harness.poll(lambda: len(host_depths(case)) >= sent, 20, "the host to receive every depth", 0.2)
    except harness.TestFailure as e:
        print(f"warning: {e}", flush=True)
    depths = host_depths(case)
    title = case.caption(FORM)

    shots = [case.screenshot("bathyra-title", crop(case, FORM))]
    case.probe("select-tab", FORM, IDS["PageControl1"], RAW_DATA_PAGE)
    time.sleep(0.5)
    shots.append(case.screenshot("bathyra-raw-data", crop(case, FORM)))
    case.probe("select-tab", FORM, IDS["PageControl1"], MAIN_PAGE)
    shots.append(case.screenshot("host", crop(case, HOST)))
    shots.append(case.screenshot("screen"))

    last_sent = feeder.line.last_depth
    print("\nsummary", flush=True)
    print(f"  lines sent:            {sent} ({feeder.line.bytes_sent} bytes) on COM{PORT}")
    print(f"  depths host received:  {len(depths)}")
    print(f"  last depth sent:       {'none' if last_sent is None else f'{last_sent:.2f} m'}")
    print(f"  last depth received:   {f'{depths[-1]:.2f} m' if depths else 'none'}")
    print(f"  Bathyra's title:       {title}")
    print("  screenshots:")
    for shot in shots:
        print(f"    {shot}")
    print(flush=True)

    case.probe("click", FORM, IDS["bStop"])
    harness.poll(lambda: not feeder.line.reader_present(), 20, f"Bathyra to close COM{PORT} after Stop")
    case.probe("close", FORM)
    bathyra.wait(20)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="cross build folder")
    parser.add_argument("--seconds", type=float, default=15, help="how long depths flow without a display (15)")
    parser.add_argument("--rate", type=float, default=2, help="sentences a second (2)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the simulated passage (1)")
    args = parser.parse_args()
    if not (0 < args.rate <= 10 and args.seconds > 0):
        parser.error("rate must be above 0 and at most 10, seconds above 0")
    build = Path(args.build).resolve()
    interactive = bool(os.environ.get("DISPLAY"))
    if interactive:
        os.environ["BATHYRA_USE_DISPLAY"] = "1"

    demo = build / "demo"
    harness.install_signal_exits()
    with harness.Session(build, demo / "screenshots") as session, sounder.Sounder(BAUD) as line:
        case = harness.Case(session, "demo")
        try:
            session.wine.point_port(PORT, line.path)
            print(f"sounder simulator on {line.path}, mapped to COM{PORT}", flush=True)
            case.install(kelhost=True)
            # Settings persist between demo runs.
            saved = demo / "Bathyra.ini"
            if saved.is_file():
                shutil.copy2(saved, case.folder / "Bathyra.ini")
            host = case.start("kelhost.exe")
            case.wait_window(HOST)
            bathyra = case.start("Bathyra.exe")
            case.wait_window(FORM)
            place_host_beside(case)
            lines = sounder.simulated_lines(args.seed, ("SD",), sounder.KINDS, decimals=2)
            with Feeder(line, lines, args.rate) as feeder:
                if interactive:
                    print(f"On the Config page choose port {PORT} and {BAUD} baud, press Start and watch; "
                          "close Bathyra's window to end the demo.", flush=True)
                    while bathyra.running():
                        time.sleep(0.5)
                    print(f"lines sent: {line.lines_sent}, depths the host received: {len(host_depths(case))}")
                else:
                    try:
                        run_unattended(case, bathyra, feeder, args.seconds, args.rate)
                    except harness.TestFailure as e:
                        case.screenshot("failure")
                        case.keep_files()
                        sys.exit(f"demo: {e}")
            case.probe("close", HOST, allowed=(0, 1))
            host.wait(20)
            ini = case.folder / "Bathyra.ini"
            if ini.is_file():
                shutil.copy2(ini, saved)
        finally:
            session.wine.point_port(PORT, session.wine.unplugged)
            case.close()


if __name__ == "__main__":
    main()
