"""Runs Bathyra beside the stand-in Kelmap host under Wine.

With a display (DISPLAY set) the programs run there until you close
Bathyra's window. Without one they run on Xvfb: the script takes screenshots
of each page, closes the window as a user would and prints what Bathyra left
behind (its settings file and the host calls it made).
"""

import argparse
import os
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "wine"))
import harness  # noqa: E402

FORM = "TForm1"
HOST = "KelmapStandIn"
IDS = harness.control_ids()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="cross build folder")
    args = parser.parse_args()
    build = Path(args.build).resolve()
    interactive = bool(os.environ.get("DISPLAY"))
    if interactive:
        os.environ["BATHYRA_USE_DISPLAY"] = "1"

    demo = build / "demo"
    artefacts = demo / "screenshots"
    with harness.Session(build, artefacts) as session:
        case = harness.Case(session, "demo")
        try:
            case.install(kelhost=True)
            # Settings persist between demo runs.
            saved = demo / "Bathyra.ini"
            if saved.is_file():
                shutil.copy2(saved, case.folder / "Bathyra.ini")
            host = case.start("kelhost.exe")
            case.wait_window(HOST)
            bathyra = case.start("Bathyra.exe")
            case.wait_window(FORM)
            print(f"Bathyra is running: '{case.caption(FORM)}', stand-in Kelmap beside it", flush=True)
            if interactive:
                print("Close Bathyra's window to end the demo.", flush=True)
                while bathyra.running():
                    time.sleep(0.5)
            else:
                time.sleep(1)
                case.screenshot("main")
                for tab in (1, 2):
                    case.probe("select-tab", FORM, IDS["PageControl1"], tab)
                    time.sleep(0.5)
                    case.screenshot(["main", "config", "raw-data"][tab])
                case.probe("select-tab", FORM, IDS["PageControl1"], 0)
                case.probe("close", FORM)
                bathyra.wait(20)
            case.probe("close", HOST, allowed=(0, 1))
            host.wait(20)
            ini = case.folder / "Bathyra.ini"
            if ini.is_file():
                shutil.copy2(ini, saved)
                print(f"\n{saved}:\n{ini.read_text(errors='replace')}")
            calls = case.folder / "kelapi.log"
            if calls.is_file():
                print(f"host calls (kelapi.log):\n{calls.read_text(errors='replace')}")
            if not interactive:
                print(f"screenshots in {artefacts}")
        finally:
            case.close()


if __name__ == "__main__":
    main()
