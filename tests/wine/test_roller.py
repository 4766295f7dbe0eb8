"""The roll button in Bathyra's caption, under Wine with real mouse input on
a frame that Wine draws itself: rolling up to the caption strip and down
again, presses that must not roll, double clicks, a resize while rolled up
and a roll while depths flow."""

import os
import subprocess

from harness import check, check_equal, poll, wine_test

FORM = "TForm1"
POSITION = "[System]\nLeft=200\nTop=150\nBaud Rate=4800\nCom Port=1\n"


def xdotool(case, *args):
    subprocess.run(["xdotool", *map(str, args)], env={**os.environ, "DISPLAY": case.session.display.name},
                   check=True, capture_output=True, timeout=30)


def metrics(case):
    return {name: int(value) for name, value in (l.split() for l in case.probe("metrics"))}


class Caption:
    """Where the roll button of a sizeable window with the default caption
    buttons lies, from the system's metrics, and the rolled strip's height."""

    def __init__(self, case):
        m = metrics(case)
        inset = m["SM_CXFRAME"] + 3 * m["SM_CXSIZE"] - 2
        top = m["SM_CYFRAME"] + 2
        self.button = (-inset - m["SM_CXSIZE"] - 3, top, -inset, top + m["SM_CYSIZE"] - 4)
        self.strip = m["SM_CYCAPTION"] + m["SM_CYDLGFRAME"] + 3

    def button_on_screen(self, rect):
        """(left, top, right, bottom) of the button for the window's screen rectangle."""
        left, top, right, _ = rect
        b = self.button
        return (right + b[0], top + b[1], right + b[2], top + b[3])

    def button_centre(self, rect):
        left, top, right, bottom = self.button_on_screen(rect)
        return (left + right) // 2, (top + bottom) // 2


def start(case):
    case.install()
    case.write_ini(POSITION)
    program = case.start("Bathyra.exe")
    case.wait_window(FORM)
    # The window is up and painted once its caption answers.
    case.caption(FORM)
    return program


def region(case):
    return case.probe("region", FORM)[0]


def wait_region(case, expected, what):
    poll(lambda: region(case) == expected, 10, f"{what}: window region {expected!r}, last {region(case)!r}")


def strip_region(case, caption, width):
    return f"simple 0 0 {width} {caption.strip}"


def click(case, x, y):
    xdotool(case, "mousemove", "--sync", x, y, "click", 1)


def width_of(rect):
    return rect[2] - rect[0]


@wine_test(timeout=120)
def test_click_rolls_up_and_down(case):
    program = start(case)
    caption = Caption(case)
    rect = case.info(FORM)["rect"]
    check_equal(region(case), "none", "region before any click")
    click(case, *caption.button_centre(rect))
    wait_region(case, strip_region(case, caption, width_of(rect)), "after the first click")
    check_equal(case.info(FORM)["rect"], rect, "window rectangle after rolling up")
    click(case, *caption.button_centre(rect))
    wait_region(case, "none", "after the second click")
    check_equal(case.info(FORM)["rect"], rect, "window rectangle after rolling down")
    case.probe("close", FORM)
    check_equal(program.wait(20), 0, "exit code")
