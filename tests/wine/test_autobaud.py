"""What arrives, and the baud rate found, under Wine: a simulated sounder at a
set rate on COM1 (at any other line speed Bathyra gets what a UART at the
wrong rate would see), Bathyra set to Auto or to a rate, and the title, the
status line and the host's log read as a user would read them."""

import time

import harness
from harness import TIMEOUT_SCALE, check, check_equal, control_ids, poll, sounder, wine_test

FORM = "TForm1"
HOST = "KelmapStandIn"
IDS = control_ids()
PORT = 1


class RatedLine:
    """The simulator's line at a sounder rate of its own, mapped to COM1 for
    the case and released with it."""

    def __init__(self, case, sounder_baud):
        self.wine = case.session.wine
        self.line = sounder.Sounder(4800, sounder_baud=sounder_baud)
        self.wine.point_port(PORT, self.line.path)
        case.lines.append(self)

    def close(self):
        self.wine.point_port(PORT, self.wine.unplugged)
        self.line.close()


def launch(case, settings=None):
    case.install(kelhost=True)
    if settings:
        case.write_ini(settings)
    case.start("kelhost.exe")
    case.wait_window(HOST)
    case.start("Bathyra.exe")
    case.wait_main_window()


def start(case, line, baud):
    case.probe("select-tab", FORM, IDS["PageControl1"], 1)
    case.probe("set-text", FORM, IDS["cPort"], PORT)
    case.probe("set-text", FORM, IDS["cBaud"], baud)
    case.probe("click", FORM, IDS["bStart"])
    poll(line.line.reader_present, 20, "Bathyra to open COM1 after Start")
    return time.monotonic()


def depths(case):
    return [float(c.args[0]) for c in case.host_calls() if c.name == "kelSetDepth" and c.args]


def status(case):
    return case.control_text(FORM, IDS["LineStatus"])


def sounding(line, sentence, period=0.1):
    """The sounder sends sentence(n), n = 1, 2, ..., every period seconds meanwhile."""
    return harness.sounding(lambda n: line.line.write_line(sentence(n), timeout=2), period)


def numbered(n):
    return sounder.dpt(n / 100, decimals=2)


def settles_with_auto(case, line, rate):
    """Start with Auto: depths come, at the sounder's rate."""
    start(case, line, "Auto")
    poll(lambda: len(depths(case)) >= 5, 40, "depths once the rate is found")
    check_equal(line.line.reader_speed(), rate, "line speed the hunt settled on")


@wine_test(timeout=180)
def test_auto_finds_a_sounder_at_9600(case):
    line = RatedLine(case, 9600)
    launch(case)
    with sounding(line, numbered):
        settles_with_auto(case, line, 9600)


@wine_test(timeout=180)
def test_auto_finds_a_sounder_at_38400_and_sends_its_depths(case):
    line = RatedLine(case, 38400)
    launch(case)
    with sounding(line, numbered):
        settles_with_auto(case, line, 38400)
        poll(lambda: status(case).startswith("Auto 38400: "), 5, "the rate found in the status line")
    sent = depths(case)
    # Only sentences read at the right rate reach the host, each once, in order.
    check(all(d > 0 for d in sent), f"a depth sent while hunting: {sent}")
    check_equal(sent, sorted(set(sent)), "depths in order, none twice")
    check(case.caption(FORM).startswith("Bathyra 2.01 - Depth = "), f"title {case.caption(FORM)!r}")
    case.probe("close", FORM)
    poll(lambda: (case.folder / "Bathyra.ini").is_file(), 30, "the settings file")
    poll(lambda: dict(case.read_ini()[0][1]).get("Baud Rate") == "Auto", 30, "Auto kept in the settings")


def wrong_checksum(n):
    """A depth sentence at the right rate whose checksum is wrong, as cheap sounders send."""
    good = numbered(n)
    wrong = (int(good[-2:], 16) ^ 0x5A) & 0xFF
    return f"{good[:-2]}{wrong:02X}"


@wine_test(timeout=180)
def test_auto_finds_a_sounder_whose_checksums_are_all_wrong(case):
    line = RatedLine(case, 4800)
    launch(case)
    with sounding(line, wrong_checksum):
        start(case, line, "Auto")
        poll(lambda: len(depths(case)) >= 5, 40, "depths from sentences with wrong checksums")
        check_equal(line.line.reader_speed(), 4800, "line speed the hunt settled on")
        poll(lambda: status(case).startswith("Auto 4800: "), 5, "the rate found in the status line")
    check("wrong baud rate" not in case.caption(FORM), f"title {case.caption(FORM)!r}")


@wine_test(timeout=180)
def test_checked_checksums_name_the_checksums_not_the_baud_rate(case):
    line = RatedLine(case, 4800)
    launch(case, "[System]\nVerify Checksums=1\n")
    with sounding(line, wrong_checksum):
        start(case, line, "4800")
        cause = "checksums wrong: sounder fault, or Verify Checksums"
        poll(lambda: cause in case.caption(FORM), 20 * TIMEOUT_SCALE, "the checksum cause in the title")
        poll(lambda: status(case).endswith("; " + cause), 5, "the checksum cause in the status line")
    check("wrong baud rate" not in case.caption(FORM), f"title {case.caption(FORM)!r}")
    check_equal(depths(case), [], "depths sent")


@wine_test(timeout=120)
def test_a_wrong_fixed_rate_names_the_baud_rate_in_the_title(case):
    line = RatedLine(case, 38400)
    launch(case)
    with sounding(line, numbered):
        started = start(case, line, "4800")
        poll(lambda: "unreadable: wrong baud rate?" in case.caption(FORM), 5 * TIMEOUT_SCALE,
             "the baud-rate cause in the title")
        took = time.monotonic() - started
    print(f"# baud-rate cause in the title {took:.1f} s after Start")
    check(took <= 5 * TIMEOUT_SCALE, f"the cause took {took:.1f} s")
    check_equal(depths(case), [], "depths sent")
    check(" 0 NMEA, " in status(case), f"status line {status(case)!r}")


@wine_test(timeout=120)
def test_status_line_counts_what_came_and_other_sentences_give_the_sentence_cause(case):
    line = RatedLine(case, 4800)
    launch(case, "[System]\nStale Seconds=3\n")
    start(case, line, "4800")
    known = [sounder.dpt(4.5), "$SDDBT,10.2,f,3.11,M,1.70,F*0A", "$GPGLL,4916.45,N,12311.12,W,225444,A*31",
             "garbage", sounder.dbt(2.5)]
    line.line.write_lines(known)
    poll(lambda: len(depths(case)) >= 3, 20, "three depths")
    expected = f"4800: {line.line.bytes_sent} B, 5 ln, 4 NMEA, 1 bad, 3 DBT/DPT, 3 sent"
    poll(lambda: status(case) == expected, 5, f"the status line to read {expected!r}")
    case.probe("select-tab", FORM, IDS["PageControl1"], 2)
    case.screenshot("status-line", case.rect(FORM))
    with sounding(line, lambda n: "$GPGLL,4916.45,N,12311.12,W,225444,A*31"):
        poll(lambda: "no DBT or DPT sentence: sounder output?" in case.caption(FORM), 15 * TIMEOUT_SCALE,
             "the depth-sentence cause in the title")
    check(case.caption(FORM).startswith("Bathyra 2.01 - Depth = 2.50 m (no data for "), case.caption(FORM))
