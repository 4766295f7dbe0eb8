"""The roll button in Bathyra's caption, under Wine with real mouse input on
a frame that Wine draws itself: rolling up to the caption strip and down
again, presses that must not roll, double clicks, a resize while rolled up
and a roll while depths flow."""

import os
import re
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


WS_MAXIMIZE = 0x01000000


def maximised(case):
    return int(case.info(FORM)["style"], 16) & WS_MAXIMIZE != 0


def pixel(image, x, y):
    """(r, g, b) of one pixel of a saved screenshot."""
    done = subprocess.run(["convert", str(image), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                          capture_output=True, check=True, timeout=30)
    hex_colour = re.search(r"\s#([0-9A-Fa-f]{6})", done.stdout.decode()).group(1)
    return tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))


def glyph_points(caption):
    """Inside the up arrow and inside the down arrow, in button coordinates:
    black when that arrow is filled, the face colour when it is hollow."""
    left, top, right, bottom = caption.button
    cx = (1 + (right - left) - 3) // 2
    cy = (bottom - top) // 2
    return (cx, cy - 3), (cx, cy + 1)


def check_glyph(case, caption, rect, label, up_filled):
    """Screenshot of the window; the arrows' insides checked by pixels."""
    shot = case.screenshot(label, rect)
    bx, by, _, _ = caption.button_on_screen(rect)
    bx, by = bx - rect[0], by - rect[1]
    black = (0, 0, 0)
    (ux, uy), (dx, dy) = glyph_points(caption)
    up, down = pixel(shot, bx + ux, by + uy), pixel(shot, bx + dx, by + dy)
    check((up == black) == up_filled, f"{label}: inside of the up arrow is {up} in {shot}")
    check((down == black) != up_filled, f"{label}: inside of the down arrow is {down} in {shot}")
    return shot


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
    close(case, program)


def close(case, program):
    case.probe("close", FORM)
    check_equal(program.wait(20), 0, "exit code")


@wine_test(timeout=120)
def test_button_face_shows_the_way_of_the_next_roll(case):
    program = start(case)
    caption = Caption(case)
    rect = case.info(FORM)["rect"]
    # Unrolled: the up arrow filled, the down arrow hollow; rolled: the reverse.
    check_glyph(case, caption, rect, "unrolled", up_filled=True)
    click(case, *caption.button_centre(rect))
    wait_region(case, strip_region(case, caption, width_of(rect)), "after the click")
    # The pointer stays off the glyph for the picture.
    xdotool(case, "mousemove", "--sync", rect[0] + 40, rect[1] + 10)
    check_glyph(case, caption, rect, "rolled", up_filled=False)
    close(case, program)


@wine_test(timeout=120)
def test_press_dragged_off_the_button_does_not_roll(case):
    program = start(case)
    caption = Caption(case)
    rect = case.info(FORM)["rect"]
    x, y = caption.button_centre(rect)
    xdotool(case, "mousemove", "--sync", x, y, "mousedown", 1)
    xdotool(case, "mousemove", "--sync", x, y + 60)
    xdotool(case, "mouseup", 1)
    # A later click still rolls: the press above left no capture or tracking behind.
    click(case, x, y)
    wait_region(case, strip_region(case, caption, width_of(rect)), "after a press dragged off and a click")
    check_equal(case.info(FORM)["rect"], rect, "window rectangle")
    close(case, program)


@wine_test(timeout=120)
def test_double_clicks_on_button_and_caption(case):
    program = start(case)
    caption = Caption(case)
    rect = case.info(FORM)["rect"]
    x, y = caption.button_centre(rect)
    # Two clicks: up, then down again; never a maximised window.
    xdotool(case, "mousemove", "--sync", x, y, "click", "--repeat", 2, "--delay", 80, 1)
    wait_region(case, "none", "after a double click on the button")
    check(not maximised(case), "a double click on the button maximised the window")
    check_equal(case.info(FORM)["rect"], rect, "window rectangle after a double click on the button")
    # Elsewhere on the caption the double click is the system's.
    xdotool(case, "mousemove", "--sync", rect[0] + 80, y, "click", "--repeat", 2, "--delay", 80, 1)
    poll(lambda: maximised(case), 10, "a double click on the caption to maximise the window")
    close(case, program)


@wine_test(timeout=120)
def test_resize_while_rolled_up_keeps_the_strip(case):
    program = start(case)
    caption = Caption(case)
    rect = case.info(FORM)["rect"]
    click(case, *caption.button_centre(rect))
    wait_region(case, strip_region(case, caption, width_of(rect)), "after rolling up")
    case.probe("resize", FORM, 520, 300)
    wait_region(case, strip_region(case, caption, 520), "after the resize")
    # The button moved with the right edge and still rolls down.
    click(case, *caption.button_centre(case.info(FORM)["rect"]))
    wait_region(case, "none", "after rolling down")
    close(case, program)
