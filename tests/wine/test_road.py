"""The whole road under Wine: a pseudo-terminal on COM1 standing in for the
sounder, Bathyra started and stopped with real mouse clicks, and every depth
checked in the stand-in host library's log."""

import random
import time
from pathlib import Path

import harness
from harness import check, check_equal, control_ids, poll, wine_test

FORM = "TForm1"
HOST = "KelmapStandIn"
IDS = control_ids()
DATA = Path(__file__).resolve().parent.parent / "data"
START_CALLS = ["kelAPIsetTimeout 200", "kelFindKel", "kelGetApiVersion", "kelGetKelVersion", "kelDepthOn"]
STOP_CALLS = ["kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0"]


def recorded():
    """(sentence, depth or None) for each line of the recording."""
    lines = (DATA / "realworld-depth-sentences.nmea").read_bytes().decode("latin-1").splitlines()
    depths = (DATA / "realworld-depth-sentences.depths").read_text().splitlines()
    check_equal(len(depths), len(lines), "depths beside the recorded sentences")
    return [(s, None if d == "-" else float(d)) for s, d in zip(lines, depths)]


PORT_SHARED = "A port cannot be shared: the usual cause is a chart or navigation program reading it."


def launch(case, host=True):
    case.install(kelhost=host)
    if host:
        case.start("kelhost.exe")
        case.wait_window(HOST)
    program = case.start("Bathyra.exe")
    case.wait_main_window()
    return program


def configure(case, port, baud):
    case.probe("select-tab", FORM, IDS["PageControl1"], 1)
    case.probe("set-text", FORM, IDS["cPort"], port)
    case.probe("set-text", FORM, IDS["cBaud"], baud)
    case.probe("select-tab", FORM, IDS["PageControl1"], 0)


def press(case, button):
    """A real mouse click in the middle of the button."""
    left, top, right, bottom = (int(v) for v in case.probe("control-rect", FORM, IDS[button])[0].split())
    case.mouse_click((left + right) // 2, (top + bottom) // 2)


def labels_after_start(case):
    """Label1 and Label2 once Start has put up the versions: they show when
    the loop runs dry after its handler (and after any box it showed)."""
    def labels():
        return case.control_text(FORM, IDS["Label1"]), case.control_text(FORM, IDS["Label2"])
    poll(lambda: "       " not in labels(), 10, "the version labels after Start")
    return labels()


def calls(case):
    return [c.short() for c in case.host_calls()]


def wait_calls(case, count, what, timeout=20):
    poll(lambda: len(case.host_calls()) >= count, timeout, what)
    return calls(case)


def sent_depths(case):
    return [float(c.args[0]) for c in case.host_calls() if c.name == "kelSetDepth"]


def wait_depths_settled(case, quiet=1.0, timeout=30):
    """Waits until no depth has reached the host for quiet seconds: the
    program has worked off every line the sounder sent it."""
    seen = [len(sent_depths(case)), time.monotonic()]

    def settled():
        count, now = len(sent_depths(case)), time.monotonic()
        if count != seen[0]:
            seen[:] = [count, now]
        return now - seen[1] >= quiet

    poll(settled, timeout, "the depths already sent to reach the host")


def write_split(line, data, seed):
    """Writes in pieces of 1 to 40 bytes with short pauses, so lines arrive
    cut at every kind of place and across the reader's polls."""
    rng = random.Random(seed)
    at = 0
    while at < len(data):
        n = rng.randint(1, 40)
        line.write(data[at:at + n])
        at += n
        if rng.random() < 0.2:
            time.sleep(rng.random() * 0.03)


def sounding(line, sentence):
    """A sounder sending sentence(n) for n = 1, 2, ... every 20 ms meanwhile."""
    return harness.sounding(lambda n: line.write(sentence(n).encode(), timeout=1), 0.02)


@wine_test(timeout=180)
def test_every_depth_reaches_the_host_in_order(case):
    program = launch(case)
    line = case.serial_line(1)
    configure(case, "1", "4800")
    press(case, "bStart")
    line.wait_ready()
    check_equal(line.speed(), 4800, "line speed")
    check_equal(calls(case), START_CALLS, "host calls of Start")
    api, host = labels_after_start(case)
    check(api.startswith("API Version 1.0.0"), "API version label")
    check_equal(host, "Kelmap Version 3.95.3 (stand-in)", "host version label")

    # The recording twice, with other sentences between, every kind of line
    # end and blank lines, and a last sentence whose depth the title shows.
    ends = [b"\r\n", b"\n", b"\r", b"\r\n\r\n", b"\n  \n"]
    stream = b""
    logged, depths = [], []
    for repeat in range(2):
        for i, (sentence, depth) in enumerate(recorded()):
            stream += sentence.encode("latin-1") + ends[(i + repeat) % len(ends)]
            logged.append(sentence)
            if depth is not None:
                depths.append(depth)
        stream += b"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        logged.append("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47")
    stream += b"$SDDPT,12.34,0.0\r\n"
    logged.append("$SDDPT,12.34,0.0")
    depths.append(12.34)
    write_split(line, stream, 6)

    poll(lambda: len(sent_depths(case)) >= len(depths), 30, f"{len(depths)} depths at the host")
    time.sleep(0.5)
    got = sent_depths(case)
    check_equal(len(got), len(depths), "depths sent")
    for n, (a, b) in enumerate(zip(got, depths)):
        check(a == b, f"depth {n + 1}: sent {a!r}, expected {b!r}")
    check_equal(case.caption(FORM), "Bathyra 2.01 - Depth = 12.34 m", "title")
    check_equal(case.control_text(FORM, IDS["Edit1"]), "$SDDPT,12.34,0.0", "Edit1")
    check_equal([l for l in case.control_text(FORM, IDS["Memo1"]).split("\r\n") if l], logged, "Raw Data log")
    case.probe("select-tab", FORM, IDS["PageControl1"], 2)
    case.screenshot("raw-data", case.rect(FORM))
    case.probe("select-tab", FORM, IDS["PageControl1"], 0)

    before = len(case.host_calls())
    press(case, "bStop")
    check_equal(wait_calls(case, before + 3, "Stop's host calls")[before:], STOP_CALLS, "host calls of Stop")
    line.wait_closed()

    # Start and Stop twice each: one port open, the calls every time.
    before = len(case.host_calls())
    press(case, "bStart")
    line.wait_ready()
    wait_calls(case, before + 5, "the first Start's calls")
    press(case, "bStart")
    got = wait_calls(case, before + 10, "the second Start's calls")[before:]
    check_equal(got, START_CALLS * 2, "host calls of Start twice")
    line.write(b"$SDDBT,30.0,f,9.14,M,5.0,F\r\n")
    poll(lambda: sent_depths(case)[-1:] == [9.14], 10, "a depth after Start twice")
    before = len(case.host_calls())
    press(case, "bStop")
    wait_calls(case, before + 3, "the first Stop's calls")
    press(case, "bStop")
    check_equal(wait_calls(case, before + 6, "the second Stop's calls")[before:], STOP_CALLS * 2,
                "host calls of Stop twice")
    line.wait_closed()

    case.probe("close", FORM)
    check_equal(program.wait(20), 0, "exit code")
    settings = dict(case.read_ini()[0][1])
    check_equal((settings.get("Com Port"), settings.get("Baud Rate")), ("1", "4800"), "settings written")


@wine_test()
def test_start_without_the_host_only_tells_so(case):
    launch(case, host=False)
    line = case.serial_line(1)
    press(case, "bStart")
    box = case.message_box()
    check_equal(box.texts, ["Kelmap is not running"], "message")
    check_equal((box.caption, box.icon, box.buttons), ("Bathyra", "none", ["OK"]), "message box")
    check_equal(calls(case), ["kelAPIsetTimeout 200", "kelFindKel"], "host calls")
    check_equal(case.control_text(FORM, IDS["Label1"]), "       ", "Label1 unchanged")
    time.sleep(0.5)
    check(not line.is_open(), "the port stayed closed")


@wine_test()
def test_a_port_without_a_device_is_reported(case):
    launch(case)
    case.port_to_directory(2)
    configure(case, "2", "9600")
    press(case, "bStart")
    box = case.message_box()
    check_equal(box.texts, ["Error opening com port\nCOM2: the port is in use by another program (system error 5).\n"
                            f"{PORT_SHARED}"], "message")
    check_equal(calls(case), START_CALLS, "the host's depth function is switched on")
    check(labels_after_start(case)[0].startswith("API Version "), "labels updated")
    press(case, "bStop")
    check_equal(wait_calls(case, 8, "Stop's calls")[5:], STOP_CALLS, "Stop after the failed Start")


@wine_test(timeout=90)
def test_closing_the_window_during_a_run_ends_it_cleanly(case):
    program = launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    with sounding(line, lambda n: f"$SDDPT,{n % 50 + 1}.25,0.0\r\n"):
        poll(lambda: len(sent_depths(case)) >= 20, 20, "depths flowing")
        case.probe("close", FORM)
        check_equal(program.wait(20), 0, "exit code")
    check_equal(calls(case)[-3:], STOP_CALLS, "the shut-down's host calls come last")
    line.wait_closed()
    settings = dict(case.read_ini()[0][1])
    check_equal(settings.get("Com Port"), "1", "settings written")


@wine_test(timeout=120)
def test_the_sessions_end_during_a_run_shuts_down_once(case):
    program = launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    case.probe("move", FORM, 150, 120)
    with sounding(line, lambda n: f"$SDDBT,{n % 90 + 10}.0,f,{n % 27 + 3}.05,M,,F\r\n"):
        poll(lambda: len(sent_depths(case)) >= 10, 20, "depths flowing")
        # As a logoff would: the session ends with the program open.
        case.session.wine.run(case.session.wine.command("wineboot", "--end-session"), timeout=60, check_rc=False)
        program.wait(30)
    got = calls(case)
    last_depth = max(i for i, c in enumerate(got) if c.startswith("kelSetDepth") and c != "kelSetDepth 0")
    check_equal(got[last_depth + 1:], STOP_CALLS, "the shut-down's host calls, once, after the last depth")
    settings = dict(case.read_ini()[0][1])
    check_equal({k: settings.get(k) for k in ("Left", "Top", "Baud Rate", "Com Port")},
                {"Left": "150", "Top": "120", "Baud Rate": "4800", "Com Port": "1"}, "settings written")


@wine_test(timeout=120)
def test_the_raw_data_page_shows_the_log_after_it_is_cleared(case):
    # Lines reach the log window in batches; the 1,001st line clears the log,
    # and the window must then show just the lines after it.
    launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    sentences = [f"$SDDPT,{n}.5,0.0" for n in range(1, 1101)]
    line.write("".join(s + "\r\n" for s in sentences).encode())
    poll(lambda: len(sent_depths(case)) >= len(sentences), 60, "every depth at the host")
    poll(lambda: case.caption(FORM) == "Bathyra 2.01 - Depth = 1100.50 m", 10, "the last depth in the title")
    shown = [l for l in case.control_text(FORM, IDS["Memo1"]).split("\r\n") if l]
    check_equal(shown, sentences[1001:], "Raw Data log after 1,100 lines")


@wine_test(timeout=120)
def test_a_nul_byte_neither_cuts_nor_drops_the_raw_data_log(case):
    # One write, so that the lines reach the log window in one batch; the
    # NUL shows as "?" and every later line is shown too.
    launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    lines = [b"$SDDPT,1.5,0.0", b"$IIXDR,\x00,C,21.5\x00*00", b"$SDDPT,2.5,0.0", b"$SDDPT,3.5,0.0"]
    line.write(b"".join(l + b"\r\n" for l in lines))
    poll(lambda: sent_depths(case)[-1:] == [3.5], 20, "the depths after the line with the NUL")
    shown = [l for l in case.control_text(FORM, IDS["Memo1"]).split("\r\n") if l]
    check_equal(shown, [l.decode("ascii").replace("\0", "?") for l in lines], "Raw Data log")


def shown_received(line: bytes) -> str:
    """A received line as its window shows it: printable ASCII as it is, any
    other byte as "?"."""
    return "".join(chr(b) if 0x20 <= b <= 0x7E else "?" for b in line)


@wine_test(timeout=180)
def test_any_byte_shows_in_the_raw_data_log_and_the_last_sentence_as_one_character(case):
    # Lines opening with Windows-1252's spacing accents (0x88, 0x98) in
    # volume crash Wine's text shaping when they reach a window as they are;
    # every other byte value comes too, and a depth sentence holding some.
    launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    rng = random.Random(5)
    accents = [bytes([(0x88, 0x98)[i % 2]]) + bytes(rng.choice(b"\x88\x98AB") for _ in range(80)) for i in range(500)]
    every = bytes(b for b in range(256) if b not in b"\r\n")
    depth_line = b"$SDDPT,3.5,0.0,\x88\x98\xe9\x01"
    lines = accents + [every, depth_line]
    data = b"".join(l + b"\r\n" for l in lines)
    for at in range(0, len(data), 2000):
        line.write(data[at:at + 2000])
        time.sleep(0.05)
    poll(lambda: sent_depths(case)[-1:] == [3.5], 60, "the depth after the lines of accents")
    poll(lambda: case.control_text(FORM, IDS["Edit1"]) == shown_received(depth_line), 10, "the last depth sentence")
    shown = [l for l in case.control_text(FORM, IDS["Memo1"]).split("\r\n") if l]
    check_equal(shown, [shown_received(l) for l in lines], "Raw Data log")
