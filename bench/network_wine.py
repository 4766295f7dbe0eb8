#!/usr/bin/env python3
"""A network source's road under Wine, beside the serial one: datagrams sent
to 127.0.0.1 on the UDP port Bathyra listens on, and sentences written to the
pseudo-terminal on COM1, each to its kelSetDepth in the stand-in kelapi.dll's
log. A benchmark, not a test: it prints one table.

    python3 bench/network_wine.py --build build/win32 [--sentences 200] [--seconds 20]

(a) latency from the moment a sentence leaves the simulator (a datagram sent,
    or its line end written to the terminal) to its kelSetDepth (median,
    99th percentile), at 2 sentences a second, for udp:PORT and for COM1 at
    4800 baud;
(b) CPU time of Bathyra's Wine process with the UDP port listened on and
    nothing arriving (target below 2 % of a core).

The times come from the same clock as road_wine.py's (CLOCK_MONOTONIC_RAW,
which Wine's QueryPerformanceCounter reads).
"""

import argparse
import socket
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "wine"))
sys.path.insert(0, str(ROOT / "bench"))
import harness  # noqa: E402
import road  # noqa: E402
import sounder  # noqa: E402
from road_wine import CpuMeter, bathyra_pid, give_up, measure_latency, percentile, row, table_head  # noqa: E402


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def udp_listening(port):
    wanted = f"00000000:{port:04X}"
    with open("/proc/net/udp") as table:
        return any(line.split()[1] == wanted for line in list(table)[1:])


def start_source(rig, port_text, baud):
    rig.select_page(road.CONFIG_PAGE)
    rig.case.probe("set-text", road.FORM, road.IDS["cPort"], port_text)
    rig.case.probe("set-text", road.FORM, road.IDS["cBaud"], baud)
    rig.case.probe("click", road.FORM, road.IDS["bStart"])
    rig.select_page(road.MAIN_PAGE)


def stop_source(rig):
    rig.case.probe("click", road.FORM, road.IDS["bStop"])
    time.sleep(1)


def latency_rows(what, latencies, lost):
    p50, p99 = statistics.median(latencies), percentile(latencies, 0.99)
    row(f"(a) {what}: median of {len(latencies)} at 2/s", f"{p50:.1f} ms")
    row(f"(a) {what}: 99th percentile", f"{p99:.1f} ms")
    row(f"(a) {what}: lost", f"{lost}", "0", "met" if lost == 0 else "MISSED")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="cross build folder")
    parser.add_argument("--sentences", type=int, default=200, help="sentences for each latency, at 2 a second (200)")
    parser.add_argument("--seconds", type=float, default=20, help="length of the idle CPU measurement (20)")
    args = parser.parse_args()
    build = harness.find_build_dir(args.build)
    harness.enter_for(build)
    harness.install_signal_exits()
    numbered = road.Numbered()
    port = free_udp_port()

    with harness.Session(build, build / "bench-network") as session, road.Road(session, "network") as rig:
        case = rig.case
        try:
            rig.start_programs()
            pid = bathyra_pid(rig.bathyra)
            print(f"# serial latency over {args.sentences} sentences", file=sys.stderr, flush=True)
            rig.press_start(4800)
            time.sleep(1)
            serial, serial_lost, _, _ = measure_latency(case, rig.line, numbered, args.sentences)
            stop_source(rig)

            start_source(rig, f"udp:{port}", "")
            harness.poll(lambda: udp_listening(port), 20, f"Bathyra to listen on UDP port {port}")
            print(f"# idle CPU for {args.seconds:g} s, listening", file=sys.stderr, flush=True)
            meter = CpuMeter([pid, session.wine.server_pid()])
            time.sleep(args.seconds)
            idle = meter.shares()
            print(f"# UDP latency over {args.sentences} sentences", file=sys.stderr, flush=True)
            with sounder.UdpSounder(port) as udp:
                datagrams, udp_lost, _, _ = measure_latency(case, udp, numbered, args.sentences)
            case.keep_files()
            stop_source(rig)
            rig.close_programs()
        except harness.TestFailure as e:
            give_up(case, "network_wine", e)

    table_head()
    latency_rows(f"udp:{port}", datagrams, udp_lost)
    latency_rows("COM1 at 4800 baud", serial, serial_lost)
    row("(b) CPU, UDP port listened on, no data", f"{idle[0]:.2f} % of a core", "< 2 %",
        "met" if idle[0] < 2 else "MISSED")
    row("(b)   wineserver meanwhile", f"{idle[1]:.2f} % of a core")


if __name__ == "__main__":
    main()
