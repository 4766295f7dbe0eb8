#!/usr/bin/env python3
"""The road of a depth sentence end to end under Wine: from a pseudo-terminal
mapped to COM1, through Bathyra.exe, to kelSetDepth in the stand-in
kelapi.dll's log. A benchmark, not a test: it prints one table.

    python3 bench/road_wine.py --build build/win32 [--sentences 240] [--seconds 20]

(a) latency from the moment a sentence's line end is written to the
    pseudo-terminal to its kelSetDepth in kelapi.log (median, 99th
    percentile), at 2 sentences a second;
(b) the highest sustained rate with every sentence arriving exactly once,
    written unpaced (as fast as the line takes them; should that lose or
    double sentences, paced rates below it are searched), in bytes a second
    and as a multiple of a 115200-baud line (11,520 bytes a second);
(c) CPU time (utime + stime of /proc/<pid>/stat) of Bathyra's Wine process,
    port open: with no data and at 10 sentences a second.
To help read them, the CPU of Bathyra, the host and the wineserver while the
line is flooded, and of the wineserver under (c), are printed as well.

Every sentence carries its own depth (its number in hundredths of a metre),
so each kelSetDepth names the sentence it came from. kelapi.log's times come
from QueryPerformanceCounter, which Wine takes from CLOCK_MONOTONIC_RAW in
microseconds; the sentences' times are taken from the same clock.

Without a display of its own it runs on Xvfb. Start and Stop are pressed
through uiprobe as a user would.
"""

import argparse
import math
import os
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "wine"))
import harness  # noqa: E402
import road  # noqa: E402
import sounder  # noqa: E402

LINE_115200 = 115200 / 10     # bytes a second: start bit, 8 data bits, stop bit
DESIGN_LIMIT = 4096 / 0.1     # one read of at most InBuffSize bytes per 100 ms poll
POLL_MS = 100
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of every thread of the process, in seconds."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def bathyra_pid(program):
    """The Unix process that runs Bathyra.exe: wine execs the loader in place,
    so it is normally the started process itself."""
    candidates = [program.pid]
    for proc in Path("/proc").iterdir():
        if proc.name.isdigit():
            try:
                if os.getsid(int(proc.name)) == program.pid:
                    candidates.append(int(proc.name))
            except OSError:
                pass
    for pid in candidates:
        try:
            if "Bathyra.exe" in Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace"):
                return pid
        except OSError:
            pass
    raise harness.TestFailure("no process runs Bathyra.exe")


def percentile(values, fraction):
    """Nearest-rank percentile."""
    ordered = sorted(values)
    return ordered[max(math.ceil(fraction * len(ordered)), 1) - 1]


# ---- measurements --------------------------------------------------------------------------

class CpuMeter:
    """Shares of one core used by some processes since the meter was made."""

    def __init__(self, pids):
        self.pids = pids
        self.started = time.monotonic()
        self.used = [cpu_seconds(pid) for pid in pids]

    def shares(self):
        elapsed = time.monotonic() - self.started
        return [100 * (cpu_seconds(pid) - used) / elapsed for pid, used in zip(self.pids, self.used)]


def measure_cpu(line, pids, numbered, seconds, rate):
    """Shares of one core used by the processes over seconds, at rate sentences a second (0: idle)."""
    meter = CpuMeter(pids)
    if rate:
        sentences = numbered.take(int(seconds * rate))
        line.play(sounder.schedule([text for _, text in sentences], "fixed", rate))
    time.sleep(max(0.0, meter.started + seconds - time.monotonic()))
    return meter.shares()


def measure_latency(case, line, numbered, count):
    sentences = numbered.take(count)
    written = {}
    started = time.monotonic()
    for index, (number, text) in enumerate(sentences):
        time.sleep(max(0.0, started + index / 2 - time.monotonic()))
        written[number] = line.write_line(text)
    road.wait_settled(case, list(written), 30)
    seen, _ = road.arrivals(case)
    latencies = [(seen[n][0] / 1e6 - t) * 1000 for n, t in written.items() if n in seen]
    lost, doubled, strays = road.check_once(case, list(written))
    return latencies, lost, doubled, strays


def offer(case, line, numbered, seconds, rate=None):
    """Writes numbered sentences for seconds, unpaced (rate None) or at rate
    bytes a second in 10 ms slices; returns (bytes a second carried end to
    end, lost, doubled, stray)."""
    numbers = []
    sent = 0
    started = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
    while time.clock_gettime(time.CLOCK_MONOTONIC_RAW) - started < seconds:
        batch = numbered.take(50)
        data = b"".join(text.encode() + sounder.LINE_END for _, text in batch)
        if rate is not None:
            due = started + (sent + len(data)) / rate
            time.sleep(max(0.0, due - time.clock_gettime(time.CLOCK_MONOTONIC_RAW)))
        line.write_bytes(data, timeout=60)
        numbers += [n for n, _ in batch]
        sent += len(data)
    road.wait_settled(case, numbers, 120)
    seen, _ = road.arrivals(case)
    last = max((max(seen[n]) for n in numbers if n in seen), default=None)
    carried = sent / (last / 1e6 - started) if last else 0.0
    return (carried, *road.check_once(case, numbers))


def measure_sustained(case, line, numbered, seconds, pids):
    """(bytes a second, how it was found, CPU shares of pids while written
    unpaced) of the highest rate that loses and doubles nothing."""
    meter = CpuMeter(pids)
    carried, lost, doubled, strays = offer(case, line, numbered, seconds)
    busy = meter.shares()
    if not (lost or doubled or strays):
        return carried, "unpaced, nothing lost", busy
    print(f"# unpaced: {carried:.0f} B/s with {lost} lost, {doubled} doubled, {strays} stray; "
          "searching paced rates", file=sys.stderr, flush=True)
    low, high, best = 0.0, carried, 0.0
    for _ in range(6):
        trial = (low + high) / 2
        got, lost, doubled, strays = offer(case, line, numbered, seconds, trial)
        print(f"# offered {trial:.0f} B/s: carried {got:.0f}, {lost} lost, {doubled} doubled, {strays} stray",
              file=sys.stderr, flush=True)
        if lost or doubled or strays:
            high = trial
        else:
            low, best = trial, got
    return best, "paced search", busy


# ---- the run ------------------------------------------------------------------------------------

def row(what, value, target="", verdict=""):
    print(f"{what:<44} {value:>24}  {target:<26} {verdict}")


def table_head():
    """The results' heading: how the programs ran, then the columns of row()."""
    print()
    harness.print_timing_label()
    row("measurement", "value", "target", "")
    row("-" * 44, "-" * 24, "-" * 26, "-" * 4)


def give_up(case, bench, error):
    """Ends a bench whose run failed, with what the case saw kept."""
    case.screenshot("failure")
    case.keep_files()
    sys.exit(f"{bench}: {error}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="cross build folder")
    parser.add_argument("--sentences", type=int, default=240, help="sentences for the latency, at 2 a second (240)")
    parser.add_argument("--seconds", type=float, default=20, help="length of each CPU and rate measurement (20)")
    parser.add_argument("--parts", default="abc", help="which measurements to make, of a, b and c (abc)")
    args = parser.parse_args()
    if args.sentences < 200:
        parser.error("the latency needs at least 200 sentences")
    build = harness.find_build_dir(args.build)
    harness.enter_for(build)
    harness.install_signal_exits()
    numbered = road.Numbered()

    with harness.Session(build, build / "bench-road") as session, road.Road(session, "road") as rig:
        case, line = rig.case, rig.line
        try:
            rig.start_programs()
            rig.press_start(115200)
            rig.select_page(road.MAIN_PAGE)  # as a user watches it: the edit line shows each sentence
            time.sleep(1)  # the port's settings are applied after the open
            pid = bathyra_pid(rig.bathyra)
            print(f"# Bathyra.exe is process {pid}; CPU for {2 * args.seconds:g} s", file=sys.stderr, flush=True)
            # The wineserver works for every Wine program of the session; only Bathyra and the host run.
            pids = [pid, rig.host.pid, session.wine.server_pid()]
            idle = busy = latencies = rate = None
            if "c" in args.parts:
                idle = measure_cpu(line, pids, numbered, args.seconds, 0)
                busy = measure_cpu(line, pids, numbered, args.seconds, 10)
            if "a" in args.parts:
                print(f"# latency over {args.sentences} sentences", file=sys.stderr, flush=True)
                latencies, lat_lost, lat_doubled, lat_strays = measure_latency(case, line, numbered, args.sentences)
            if "b" in args.parts:
                print("# sustained rate", file=sys.stderr, flush=True)
                rate, how, flooded = measure_sustained(case, line, numbered, args.seconds, pids)
            case.keep_files()
            rig.press_stop()
            rig.close_programs()
        except harness.TestFailure as e:
            give_up(case, "road_wine", e)

    table_head()
    if latencies:
        p50, p99 = statistics.median(latencies), percentile(latencies, 0.99)
        limit = POLL_MS + 20
        row(f"(a) latency, median of {len(latencies)} at 2/s", f"{p50:.1f} ms")
        row("(a) latency, 99th percentile", f"{p99:.1f} ms", f"<= {limit} ms", "met" if p99 <= limit else "MISSED")
        row("(a) latency, least and most", f"{min(latencies):.1f} / {max(latencies):.1f} ms")
    if latencies is not None and (lat_lost or lat_doubled or lat_strays):
        row("(a) sentences lost / doubled / stray", f"{lat_lost} / {lat_doubled} / {lat_strays}", "0", "MISSED")
    if rate is not None:
        report_rate(rate, how, flooded)
    if idle is not None:
        row("(c) CPU, port open, no data", f"{idle[0]:.2f} % of a core", "< 2 %", "met" if idle[0] < 2 else "MISSED")
        row("(c) CPU, 10 sentences a second", f"{busy[0]:.2f} % of a core")
        row("(c)   wineserver: no data / 10 a second", f"{idle[2]:.2f} / {busy[2]:.2f} %")


def report_rate(rate, how, flooded):
    share = rate / DESIGN_LIMIT
    row(f"(b) sustained rate ({how})", f"{rate:,.0f} B/s", f">= {0.9 * DESIGN_LIMIT:,.0f} B/s",
        "met" if share >= 0.9 else "MISSED")
    row("(b)   as a multiple of a 115200-baud line", f"{rate / LINE_115200:.2f} x", f">= {0.9 * DESIGN_LIMIT / LINE_115200:.2f} x")
    row("(b)   share of the design limit 40,960 B/s", f"{100 * share:.0f} %", ">= 90 %")
    row("(b)   CPU meanwhile: Bathyra / host / wineserver", " / ".join(f"{v:.0f}" for v in flooded) + " %")


if __name__ == "__main__":
    main()
