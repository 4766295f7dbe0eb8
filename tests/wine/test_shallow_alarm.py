"""The shallow alarm and the title's unit under Wine, on a pseudo-terminal
standing in for the sounder: the title's mark, the flashing caption, the
warning sound heard as the X server's bell, a click that silences it, and a
depth past the hysteresis that ends it; in feet, the title converts while
the host still receives metres, bit for bit."""

import re
import struct
import time

from harness import check, check_equal, control_ids, poll, wine_test
from harness.bell import BellListener

FORM = "TForm1"
HOST = "KelmapStandIn"
IDS = control_ids()
TITLE = "Bathyra 2.01 - Depth = "


def launch(case, ini):
    case.install(kelhost=True)
    case.write_ini(ini)
    case.start("kelhost.exe")
    case.wait_window(HOST)
    program = case.start("Bathyra.exe")
    case.wait_main_window()
    return program


def click_control(case, name):
    """A real mouse click in the middle of a control."""
    left, top, right, bottom = (int(v) for v in case.probe("control-rect", FORM, IDS[name])[0].split())
    case.mouse_click((left + right) // 2, (top + bottom) // 2)


def start_run(case, ini):
    program = launch(case, ini)
    line = case.serial_line(1)
    click_control(case, "bStart")
    line.wait_ready()
    return program, line


def sent_depths(case):
    return [float(c.args[0]) for c in case.host_calls() if c.name == "kelSetDepth"]


def send_depth(case, line, sentence, title):
    count = len(sent_depths(case))
    line.write(sentence.encode() + b"\r\n")
    poll(lambda: len(sent_depths(case)) > count, 20, f"{sentence} at the host")
    poll(lambda: case.caption(FORM) == title, 10, f"the title {title!r}")


def caption_colour(case):
    """A pixel of the caption's background, left of the title's text and
    above it: the active or the inactive caption colour."""
    return case.probe("pixels", FORM, 40, 6, 1, 0)[0]


def close(case, program):
    case.probe("close", FORM)
    check_equal(program.wait(20), 0, "exit code after closing the window")


# The stale mark's cause when not a byte has come since the last depth.
NOTHING_ARRIVES = "nothing arrives: cable, port or sounder off?"


@wine_test(timeout=180)
def test_a_shallow_depth_flashes_sounds_until_a_click_and_ends_past_the_hysteresis(case):
    program, line = start_run(case, "[System]\nShallow Alarm=2\n")
    send_depth(case, line, "$SDDPT,3.0,0.0", TITLE + "3.00 m")
    time.sleep(0.5)
    active = caption_colour(case)

    with BellListener(case.session.display.name) as bell:
        send_depth(case, line, "$SDDPT,1.5,0.0", TITLE + "1.50 m - SHALLOW")
        poll(lambda: bell.count() >= 1, 5, "the warning sound at once")
        # Wine's FlashWindowEx turns the caption to its other state (and asks
        # the X server for attention) rather than blinking it on a timer: the
        # caption of the active window is drawn in the inactive colour.
        poll(lambda: caption_colour(case) != active, 5, "the caption to flash")
        case.screenshot("alarm", case.rect(FORM))
        # Wine hands the bell to the X server with its next flush, so the
        # times heard here are not those of the calls: the schedule itself is
        # proven on the native clock, here only that the sound comes again.
        poll(lambda: bell.count() >= 2, 8, "the warning sound repeated")

        # A click on the Main page (not on a control) acknowledges the alarm.
        left, top, right, bottom = case.rect(FORM)
        case.mouse_click(left + 30, bottom - 60)
        time.sleep(0.5)
        heard = bell.count()
        time.sleep(6.5)
        check_equal(bell.count(), heard, "warning sounds after the click")
        # Ten seconds on, the stale mark may follow, naming the silent line;
        # the alarm's mark stays before it.
        title = case.caption(FORM)
        stale = r"( \(no data for \d+ s; " + re.escape(NOTHING_ARRIVES) + r"\))?"
        check(re.fullmatch(re.escape(TITLE + "1.50 m - SHALLOW") + stale, title),
              f"title after the click: {title!r}")
        check(caption_colour(case) != active, "the caption flashes on after the click")

        # Within the hysteresis the alarm stays; beyond it, it ends.
        send_depth(case, line, "$SDDPT,2.4,0.0", TITLE + "2.40 m - SHALLOW")
        send_depth(case, line, "$SDDPT,2.6,0.0", TITLE + "2.60 m")
        poll(lambda: caption_colour(case) == active, 5, "the caption to stop flashing")
        check_equal(bell.count(), heard, "warning sounds after the alarm ended")

    check_equal(sent_depths(case), [3.0, 1.5, 2.4, 2.6], "depths at the host")
    close(case, program)
    check(("Shallow Alarm", "2") in case.read_ini()[0][1], "the alarm's key is kept")


@wine_test(timeout=120)
def test_in_feet_the_title_converts_while_the_host_receives_metres(case):
    program, line = start_run(case, "[System]\nUnits=ft\n")
    sentences = [("$SDDBT,,,12.192,M,,", 12.192, "40.0 ft"),
                 ("$SDDBT,10.2,f,,M,,F", 10.2 / 3.2808, "10.2 ft"),
                 ("$SDDPT,3.11,0.0", 3.11, "10.2 ft"),
                 ("$SDDPT,1.8288,0.0", 1.8288, "6.0 ft")]
    for sentence, _, shown in sentences:
        send_depth(case, line, sentence, TITLE + shown)
    got = sent_depths(case)
    check_equal(len(got), len(sentences), "depths at the host")
    for value, (sentence, metres, _) in zip(got, sentences):
        check(struct.pack("<d", value) == struct.pack("<d", metres), f"{sentence}: the host got {value!r}, not {metres!r}")
    case.screenshot("feet", case.rect(FORM))
    close(case, program)
    check(("Units", "ft") in case.read_ini()[0][1], "the unit is kept")
