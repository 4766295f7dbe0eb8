#!/usr/bin/env python3
"""Whether the recording keeps up with a full 115200-baud line under Wine: the
simulator's pseudo-terminal on COM1 carries numbered sentences at the line's
own pace (11,520 bytes a second) and then unpaced, through Bathyra.exe with
the offset, the spike filter and the recording on, to the stand-in host and
to the record folder. A benchmark, not a test: it prints one table.

    python3 bench/recording_wine.py --build build/win32 [--seconds 30]

For each pace: the lines and bytes offered, the lines in the raw file and the
rows in the CSV after Stop, and what the status line said the recorder
dropped. Nothing dropped, every line recorded, and one CSV row per depth at
the host is the mark.
"""

import argparse
import re
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent
sys.path.insert(0, str(ROOT.parent / "tests" / "wine"))
sys.path.insert(0, str(ROOT))
import harness  # noqa: E402
import road  # noqa: E402
from road_wine import LINE_115200, give_up, offer, row, table_head  # noqa: E402

# No offset: each depth at the host names its sentence by its number.
SETTINGS = "[System]\r\nSpike Filter=1\r\nRecord Folder={folder}\r\n"


def file_lines(path):
    return path.read_bytes().count(b"\r\n") if path.exists() else 0


def one_run(rig, records, numbered, seconds, rate):
    """Start, offer sentences for seconds at rate bytes a second (None:
    unpaced), Stop; returns the figures of the table's row."""
    case = rig.case
    before = set(records.glob("Bathyra-*.nmea"))
    rig.press_start(115200)
    time.sleep(1)  # the port's settings are applied after the open
    depths_before = len(rig.host_depths())
    carried, lost, doubled, strays = offer(case, rig.line, numbered, seconds, rate)
    status = case.control_text(road.FORM, road.IDS["LineStatus"])
    recorded = re.search(r"recorded (\d+)", status)
    dropped = re.search(r"(\d+) not \(queue full\)", status)
    depths = len(rig.host_depths()) - depths_before
    rig.press_stop()
    raw = harness.poll(lambda: sorted(set(records.glob("Bathyra-*.nmea")) - before), 10, "the run's raw file")[0]
    lines = harness.poll(lambda: file_lines(raw) if file_lines(raw) >= (int(recorded.group(1)) if recorded else 1)
                         else None, 30, "the raw file's lines")
    rows = file_lines(raw.with_suffix(".csv")) - 1
    return {"carried": carried, "lost": lost, "doubled": doubled, "strays": strays, "lines": lines,
            "rows": rows, "depths": depths, "status_recorded": int(recorded.group(1)) if recorded else None,
            "dropped": int(dropped.group(1)) if dropped else 0, "status": status}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="cross build folder")
    parser.add_argument("--seconds", type=float, default=30, help="length of each pace's run (30)")
    args = parser.parse_args()
    build = harness.find_build_dir(args.build)
    harness.enter_for(build)
    harness.install_signal_exits()
    numbered = road.Numbered()

    results = []
    with harness.Session(build, build / "bench-recording") as session, road.Road(session, "recording") as rig:
        case = rig.case
        records = case.root / "records"
        settings = case.root / "Bathyra.ini"
        settings.write_text(SETTINGS.format(folder=case.windows_path(records)))
        try:
            rig.start_programs(settings)
            rig.select_page(road.RAW_DATA_PAGE)
            for label, rate in (("115200 baud, the line's pace", LINE_115200), ("unpaced", None)):
                print(f"# {label} for {args.seconds:g} s", file=sys.stderr, flush=True)
                results.append((label, one_run(rig, records, numbered, args.seconds, rate)))
            case.keep_files()
            rig.close_programs()
        except harness.TestFailure as e:
            give_up(case, "recording_wine", e)

    table_head()
    for label, r in results:
        row(f"{label}: bytes a second carried", f"{r['carried']:,.0f} B/s")
        row("  lines recorded (raw file)", f"{r['lines']:,}")
        row("  sentences lost / doubled on the road", f"{r['lost']} / {r['doubled']}", "0 / 0",
            "met" if not (r["lost"] or r["doubled"]) else "MISSED")
        row("  lines the recorder dropped", f"{r['dropped']:,}", "0", "met" if r["dropped"] == 0 else "MISSED")
        row("  CSV rows / depths at the host", f"{r['rows']:,} / {r['depths']:,}", "equal",
            "met" if r["rows"] == r["depths"] else "MISSED")


if __name__ == "__main__":
    main()
