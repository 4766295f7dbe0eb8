"""Bathyra under Wine with the stand-in Kelmap host beside it and the sounder
simulator on COM1, worked through uiprobe as a user would: the demo and the
road benchmark share it."""

import time
from pathlib import Path

import harness  # noqa: E402
from harness import sounder  # noqa: E402

FORM = "TForm1"
HOST = "KelmapStandIn"
IDS = harness.control_ids()
PORT = 1
MAIN_PAGE, CONFIG_PAGE, RAW_DATA_PAGE = 0, 1, 2


class Road:
    """One case of the session with the simulator's line mapped to COM1."""

    def __init__(self, session, name):
        self.session = session
        self.case = harness.Case(session, name)
        self.line = None
        self.host = self.bathyra = None
        try:
            self.line = sounder.Sounder()
            session.wine.point_port(PORT, self.line.path)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.session.wine.point_port(PORT, self.session.wine.unplugged)
        if self.line is not None:
            self.line.close()
        self.case.close()

    def start_programs(self, settings=None):
        """Starts the host, then Bathyra (with a copy of settings as its
        settings file, when given), and puts the host where Bathyra, which
        stays on top, does not hide it."""
        self.case.install(kelhost=True)
        if settings is not None and Path(settings).is_file():
            (self.case.folder / "Bathyra.ini").write_bytes(Path(settings).read_bytes())
        self.host = self.case.start("kelhost.exe")
        self.case.wait_window(HOST)
        self.bathyra = self.case.start("Bathyra.exe")
        self.case.wait_main_window()
        _, top, right, _ = self.case.rect(FORM)
        self.case.probe("move", HOST, right + 20, max(top, 0))

    def select_page(self, page):
        self.case.probe("select-tab", FORM, IDS["PageControl1"], page)

    def press_start(self, baud):
        """Fills in the Config page, presses Start and waits for the port to open."""
        self.select_page(CONFIG_PAGE)
        self.case.probe("set-text", FORM, IDS["cPort"], PORT)
        self.case.probe("set-text", FORM, IDS["cBaud"], baud)
        self.case.probe("click", FORM, IDS["bStart"])
        harness.poll(self.line.reader_present, 20, f"Bathyra to open COM{PORT} after Start")

    def press_stop(self):
        self.case.probe("click", FORM, IDS["bStop"])
        harness.poll(lambda: not self.line.reader_present(), 30, f"Bathyra to close COM{PORT} after Stop")

    def close_programs(self):
        self.case.probe("close", FORM)
        self.bathyra.wait(30)
        self.case.probe("close", HOST, allowed=(0, 1))
        self.host.wait(20)

    def host_depths(self):
        """The depths Bathyra handed to kelSetDepth, in order."""
        return [float(call.args[0]) for call in self.case.host_calls() if call.name == "kelSetDepth" and call.args]

    def crop(self, cls):
        """The screen rectangle of a top-level window, clipped to the screen."""
        left, top, right, bottom = self.case.rect(cls)
        return max(left, 0), max(top, 0), min(right, harness.SCREEN[0]), min(bottom, harness.SCREEN[1])


# ---- numbered sentences, for counting what arrives ---------------------------------------------

class Numbered:
    """Sentences whose depth is their number in hundredths of a metre,
    alternately DBT and DPT; numbers start at 1, as Stop sends a depth of 0."""

    def __init__(self):
        self.next = 1

    def take(self, count):
        numbers = range(self.next, self.next + count)
        self.next += count
        return [(n, (sounder.dbt if n % 2 else sounder.dpt)(n / 100, decimals=2)) for n in numbers]


def arrivals(case):
    """{sentence number: [kelSetDepth times in µs]} and the depths that name no sentence."""
    seen, strays = {}, []
    for call in case.host_calls():
        if call.name != "kelSetDepth" or not call.args:
            continue
        value = float(call.args[0])
        number = round(value * 100)
        if value > 0 and abs(number - value * 100) < 1e-6:
            seen.setdefault(number, []).append(call.time_us)
        elif value != 0:
            strays.append(value)
    return seen, strays


def wait_settled(case, numbers, timeout):
    """Waits until every numbered sentence has arrived, or nothing new has
    come for two seconds, or timeout seconds have passed."""
    deadline = time.monotonic() + timeout
    last_count, quiet_since = -1, time.monotonic()
    while time.monotonic() < deadline:
        seen, _ = arrivals(case)
        count = sum(1 for n in numbers if n in seen)
        if count == len(numbers):
            return
        if count != last_count:
            last_count, quiet_since = count, time.monotonic()
        elif time.monotonic() - quiet_since > 2:
            return
        time.sleep(0.2)


def check_once(case, numbers):
    """(lost, doubled, stray) counts for these sentence numbers."""
    seen, strays = arrivals(case)
    lost = sum(1 for n in numbers if n not in seen)
    doubled = sum(1 for n in numbers if len(seen.get(n, ())) > 1)
    return lost, doubled, len(strays)


# ---- a long run ------------------------------------------------------------------------------------

def process_stats(case):
    """{'handles', 'threads', 'private_kib', 'working_set_kib'} of Bathyra's process."""
    words = case.probe("process-stats", FORM)[0].split()
    return {k: int(v) for k, v in zip(words[::2], words[1::2])}


class DepthTally:
    """Reads kelapi.log as it grows and tallies the numbered depths: each
    sentence must arrive once, in order."""

    def __init__(self, case, count):
        self.path = case.folder / "kelapi.log"
        self.offset = 0
        self.partial = b""
        self.count = count
        self.seen = bytearray(count + 1)
        self.arrived = self.doubled = self.out_of_order = self.strays = 0
        self.last = 0

    def read(self):
        if not self.path.is_file():
            return self.arrived
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        self.offset += len(data)
        lines = (self.partial + data).split(b"\n")
        self.partial = lines.pop()
        for raw in lines:
            words = raw.split()
            if len(words) < 3 or words[1] != b"kelSetDepth":
                continue
            value = float(words[2])
            number = round(value * 100)
            if value == 0:
                continue  # Stop's and shut-down's depth
            if not (0 < number <= self.count) or abs(number - value * 100) > 1e-6:
                self.strays += 1
                continue
            if self.seen[number]:
                self.doubled += 1
            else:
                self.seen[number] = 1
                self.arrived += 1
            if number <= self.last:
                self.out_of_order += 1
            self.last = number
        return self.arrived


def long_run(rig, count, samples=20, log=print):
    """Writes count numbered sentences unpaced into Bathyra's port and samples
    its process meanwhile. Returns (samples [(sentences arrived, stats)],
    tally, seconds)."""
    numbered = Numbered()
    tally = DepthTally(rig.case, count)
    every = max(count // samples, 1)
    taken = []
    started = time.monotonic()
    next_sample = 0
    written = 0
    while written < count or tally.read() < count:
        if written < count:
            batch = numbered.take(min(500, count - written))
            rig.line.write_bytes(b"".join(text.encode() + sounder.LINE_END for _, text in batch), timeout=120)
            written += len(batch)
        else:
            time.sleep(0.2)
            if time.monotonic() - started > (60 + count / 100) * harness.TIMEOUT_SCALE:
                break  # nothing more is coming; the tally tells what was lost
        arrived = tally.read()
        if arrived >= next_sample:
            taken.append((arrived, process_stats(rig.case)))
            log(f"# {arrived} of {count} sentences at the host: {taken[-1][1]}")
            next_sample = arrived + every
    taken.append((tally.read(), process_stats(rig.case)))
    return taken, tally, time.monotonic() - started
