"""The roll button in Bathyra's caption, under Wine with real mouse input on
a frame that Wine draws itself: rolling up to the caption strip and down
again, presses that must not roll, double clicks, a resize while rolled up
and a roll while depths flow."""

import re
import subprocess
import threading
import time

from harness import TestFailure, check, check_equal, control_ids, log, poll, wine_test

FORM = "TForm1"
HOST = "KelmapStandIn"
IDS = control_ids()
POSITION = "[System]\nLeft=200\nTop=150\nBaud Rate=4800\nCom Port=1\n"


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
    case.wait_main_window()
    # The window is up and painted once its caption answers.
    case.caption(FORM)
    return program, Caption(case), case.info(FORM)["rect"]


def region(case):
    return case.probe("region", FORM)[0]


def wait_region(case, expected, what):
    poll(lambda: region(case) == expected, 10, f"{what}: window region {expected!r}, last {region(case)!r}")


def strip_region(case, caption, width):
    return f"simple 0 0 {width} {caption.strip}"


def width_of(rect):
    return rect[2] - rect[0]


WS_MAXIMIZE = 0x01000000
WS_MINIMIZE = 0x20000000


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


def glyph_extent(image, button):
    """(columns, rows) that the black glyph spans inside the button's face,
    its two-pixel edges left out, in a screenshot of the window."""
    left, top, right, bottom = button
    inner = (left + 2, top + 2, right - 2, bottom - 2)
    done = subprocess.run(["convert", str(image), "-crop",
                           f"{inner[2] - inner[0]}x{inner[3] - inner[1]}+{inner[0]}+{inner[1]}", "+repage",
                           "-depth", "8", "txt:-"], capture_output=True, check=True, timeout=30)
    black = [tuple(map(int, m.groups())) for m in
             re.finditer(r"^(\d+),(\d+):.*#000000", done.stdout.decode(), re.MULTILINE)]
    check(black, f"no glyph in the button of {image}")
    xs, ys = [x for x, _ in black], [y for _, y in black]
    return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def check_glyph_in_proportion(case, caption, rect, shot, label):
    """At 96 dpi the glyph spans 7 columns and 9 rows beside 18-pixel caption
    buttons; on a denser screen it keeps that share of the grown buttons
    (of their smaller side)."""
    m = metrics(case)
    button = caption.button_on_screen(rect)
    button = (button[0] - rect[0], button[1] - rect[1], button[2] - rect[0], button[3] - rect[1])
    columns, rows = glyph_extent(shot, button)
    side = min(m["SM_CXSIZE"], m["SM_CYSIZE"])
    want = (7 * side / 18, 9 * side / 18)
    check(abs(columns - want[0]) <= 1.5 and abs(rows - want[1]) <= 1.5,
          f"{label}: the glyph spans {columns} x {rows} in a {button[2] - button[0]} x {button[3] - button[1]} "
          f"button beside {m['SM_CXSIZE']} x {m['SM_CYSIZE']} caption buttons; {want[0]:.1f} x {want[1]:.1f} "
          f"keeps its share ({shot})")


@wine_test(timeout=120)
def test_click_rolls_up_and_down(case):
    program, caption, rect = start(case)
    check_equal(region(case), "none", "region before any click")
    case.mouse_click(*caption.button_centre(rect))
    wait_region(case, strip_region(case, caption, width_of(rect)), "after the first click")
    check_equal(case.info(FORM)["rect"], rect, "window rectangle after rolling up")
    case.mouse_click(*caption.button_centre(rect))
    wait_region(case, "none", "after the second click")
    check_equal(case.info(FORM)["rect"], rect, "window rectangle after rolling down")
    close(case, program)


def close(case, program):
    case.probe("close", FORM)
    check_equal(program.wait(20), 0, "exit code")


@wine_test(timeout=120)
def test_roll_at_144_dpi_follows_the_larger_caption(case):
    case.set_density(144)
    program, caption, rect = start(case)
    check_equal(metrics(case)["SM_CYSIZE"], 27, "caption button height at 144 dpi")
    check_equal(width_of(rect), 642, "window width at 144 dpi")
    shot = check_glyph(case, caption, rect, "unrolled-144dpi", up_filled=True)
    check_glyph_in_proportion(case, caption, rect, shot, "unrolled")
    case.mouse_click(*caption.button_centre(rect))
    wait_region(case, strip_region(case, caption, width_of(rect)), "after the first click")
    case.move_pointer(rect[0] + 40, rect[1] + 10)
    shot = check_glyph(case, caption, rect, "rolled-144dpi", up_filled=False)
    check_glyph_in_proportion(case, caption, rect, shot, "rolled")
    case.mouse_click(*caption.button_centre(rect))
    wait_region(case, "none", "after the second click")
    check_equal(case.info(FORM)["rect"], rect, "window rectangle after rolling down")
    close(case, program)


@wine_test(timeout=120)
def test_button_face_shows_the_way_of_the_next_roll(case):
    program, caption, rect = start(case)
    # Unrolled: the up arrow filled, the down arrow hollow; rolled: the reverse.
    shot = check_glyph(case, caption, rect, "unrolled", up_filled=True)
    check_glyph_in_proportion(case, caption, rect, shot, "unrolled at 96 dpi")
    case.mouse_click(*caption.button_centre(rect))
    wait_region(case, strip_region(case, caption, width_of(rect)), "after the click")
    # The pointer stays off the glyph for the picture.
    case.move_pointer(rect[0] + 40, rect[1] + 10)
    check_glyph(case, caption, rect, "rolled", up_filled=False)
    close(case, program)


@wine_test(timeout=120)
def test_button_stays_when_the_title_changes(case):
    program, caption, rect = start(case)
    case.mouse_click(*caption.button_centre(rect))
    wait_region(case, strip_region(case, caption, width_of(rect)), "after the click")
    case.move_pointer(rect[0] + 40, rect[1] + 10)
    # The default handling of a new title repaints the whole caption.
    case.probe("set-caption", FORM, "Bathyra 2.01 - Depth = 12.5 m")
    check_equal(case.caption(FORM), "Bathyra 2.01 - Depth = 12.5 m", "caption")
    check_glyph(case, caption, rect, "rolled-new-title", up_filled=False)
    close(case, program)


@wine_test(timeout=120)
def test_press_dragged_off_the_button_does_not_roll(case):
    program, caption, rect = start(case)
    x, y = caption.button_centre(rect)
    case.move_pointer(x, y)
    case.xdotool("mousedown", 1)
    case.move_pointer(x, y + 60)
    case.xdotool("mouseup", 1)
    # A later click still rolls: the press above left no capture or tracking behind.
    case.mouse_click(x, y)
    wait_region(case, strip_region(case, caption, width_of(rect)), "after a press dragged off and a click")
    check_equal(case.info(FORM)["rect"], rect, "window rectangle")
    close(case, program)


@wine_test(timeout=120)
def test_double_clicks_on_button_and_caption(case):
    program, caption, rect = start(case)
    x, y = caption.button_centre(rect)
    # Two clicks: up, then down again; never a maximised window.
    case.mouse_click(x, y, repeat=2)
    wait_region(case, "none", "after a double click on the button")
    check(not maximised(case), "a double click on the button maximised the window")
    check_equal(case.info(FORM)["rect"], rect, "window rectangle after a double click on the button")
    # Elsewhere on the caption the double click is the system's.
    case.mouse_click(rect[0] + 80, y, repeat=2)
    poll(lambda: maximised(case), 10, "a double click on the caption to maximise the window")
    close(case, program)


@wine_test(timeout=120)
def test_resize_while_rolled_up_keeps_the_strip(case):
    program, caption, rect = start(case)
    case.mouse_click(*caption.button_centre(rect))
    wait_region(case, strip_region(case, caption, width_of(rect)), "after rolling up")
    resize(case, 520, 300)
    wait_region(case, strip_region(case, caption, 520), "after the resize")
    # The button moved with the right edge and still rolls down.
    case.mouse_click(*caption.button_centre(case.info(FORM)["rect"]))
    wait_region(case, "none", "after rolling down")
    close(case, program)


def resize(case, width, height, attempts=4):
    """Resizes the form from another process, as a frame drag would, and
    waits for the new size. Under the emulated win32 build in a full suite
    the size has stayed, twice in a row, after the system said the resize
    was made: the strip is only judged on a window that was resized, and a
    resize that did not take is tried again, a few times."""
    def resized():
        rect = case.info(FORM)["rect"]
        return (rect[2] - rect[0], rect[3] - rect[1]) == (width, height)
    for attempt in range(1, attempts + 1):
        case.probe("resize", FORM, width, height)
        try:
            poll(resized, 5, "the resize")
            return
        except TestFailure:
            kept = case.info(FORM)["rect"]
            if attempt == attempts:
                raise TestFailure(f"a window of {width} x {height} after {attempts} resizes, last {kept}")
            log(f"the window kept {kept} after a resize to {width} x {height}; again")


def depth_calls(case):
    return [c.args[0] for c in case.host_calls() if c.name == "kelSetDepth"]


def send_depths(case, line, depths):
    """One DBT sentence per depth; waits until the host has every one so far
    and the window's title shows the last: the title reaches the window when
    the program is idle or within 20 ms, after the host's call."""
    before = len(depth_calls(case))
    for depth in depths:
        line.write(f"$SDDBT,,f,{depth},M,,F\r\n".encode())
    poll(lambda: len(depth_calls(case)) >= before + len(depths), 20,
         f"{before + len(depths)} kelSetDepth calls, got {len(depth_calls(case))}")
    shown = f"Depth = {float(depths[-1]):.2f} m"
    poll(lambda: shown in case.caption(FORM), 10, f"the title to show {shown!r}")


def start_run(case):
    """Bathyra beside the stand-in host, started on COM1 with a sounder line."""
    case.install(kelhost=True)
    case.write_ini(POSITION)
    case.start("kelhost.exe")
    case.wait_window(HOST)
    line = case.serial_line(1)
    program = case.start("Bathyra.exe")
    case.wait_main_window()
    caption = Caption(case)
    rect = case.info(FORM)["rect"]
    case.probe("set-text", FORM, IDS["cPort"], "1")
    case.probe("set-text", FORM, IDS["cBaud"], "4800")
    case.probe("click", FORM, IDS["bStart"])
    line.wait_ready(20)
    return program, caption, rect, line


@wine_test(timeout=180)
def test_roll_during_a_run_loses_nothing(case):
    program, caption, rect, line = start_run(case)
    # Depths exact in binary, so that the host's log shows them as sent.
    depths = [f"{1 + i * 0.25:g}" for i in range(30)]
    send_depths(case, line, depths[:10])
    title_before = case.caption(FORM)
    check("Depth = " in title_before, f"title {title_before!r} during the run")

    # Rolled up while sentences arrive.
    for depth in depths[10:15]:
        line.write(f"$SDDBT,,f,{depth},M,,F\r\n".encode())
    case.mouse_click(*caption.button_centre(rect))
    send_depths(case, line, depths[15:20])
    wait_region(case, strip_region(case, caption, width_of(rect)), "rolled up during the run")
    title_rolled = case.caption(FORM)
    check(title_rolled != title_before and "Depth = " in title_rolled,
          f"title {title_rolled!r} after more depths (was {title_before!r})")
    case.move_pointer(rect[0] + 40, rect[1] + 10)
    check_glyph(case, caption, rect, "rolled-during-run", up_filled=False)

    case.mouse_click(*caption.button_centre(rect))
    send_depths(case, line, depths[20:])
    wait_region(case, "none", "rolled down during the run")
    check_equal(depth_calls(case)[-len(depths):], depths, "depths handed to the host, in order")
    check(case.caption(FORM) != title_rolled, "the title stopped following the depth")
    memo = case.control_text(FORM, IDS["Memo1"])
    check_equal(memo.count("$SDDBT"), len(depths), "sentences in the raw-data log")
    case.probe("click", FORM, IDS["bStop"])
    close(case, program)


@wine_test(timeout=120)
def test_button_rolls_a_maximised_window(case):
    program, caption, rect = start(case)
    case.mouse_click(rect[0] + 80, caption.button_centre(rect)[1], repeat=2)
    poll(lambda: maximised(case), 10, "a double click on the caption to maximise the window")
    big = case.info(FORM)["rect"]
    check(width_of(big) > width_of(rect), f"maximised rectangle {big} (restored {rect})")
    case.mouse_click(*caption.button_centre(big))
    wait_region(case, strip_region(case, caption, width_of(big)), "the maximised window rolled up")
    case.mouse_click(*caption.button_centre(big))
    wait_region(case, "none", "the maximised window rolled down")
    check(maximised(case), "the window stayed maximised")
    close(case, program)


@wine_test(timeout=120)
def test_minimise_button_beside_the_roll_button_is_the_systems(case):
    program, caption, rect = start(case)
    _, top, right, bottom = caption.button_on_screen(rect)
    # Two pixels into the minimise button, which the roll button touches.
    case.mouse_click(right + 2, (top + bottom) // 2)
    poll(lambda: int(case.info(FORM)["style"], 16) & WS_MINIMIZE != 0, 10, "the window minimised")
    check_equal(region(case), "none", "window region after a click on the minimise button")
    close(case, program)



def window_pixels(case, x, y, count, interval_ms):
    return case.probe("pixels", FORM, x, y, count, interval_ms, timeout=60)


@wine_test(timeout=180)
def test_button_face_stays_while_the_title_changes_and_the_window_is_activated(case):
    program, caption, rect, line = start_run(case)
    case.move_pointer(rect[0] + 40, rect[3] + 40)

    left, top, right, bottom = caption.button
    width = rect[2] - rect[0]
    # Inside the face, left of the glyph; and the caption just left of the button.
    face_at = (width + left + 3, (top + bottom) // 2)
    caption_at = (width + left - 3, face_at[1])
    face = window_pixels(case, *face_at, 1, 0)[0]
    caption_colour = window_pixels(case, *caption_at, 1, 0)[0]
    check(face != caption_colour, f"face and caption both {face}: the test could not tell them apart")

    # Twenty new titles a second, each a new depth, while the face is sampled.
    stop = threading.Event()

    def sounder():
        depth = 1.0
        while not stop.is_set():
            line.write(f"$SDDBT,,f,{depth:.2f},M,,F\r\n".encode())
            depth += 0.25
            time.sleep(0.05)

    feeder = threading.Thread(target=sounder, daemon=True)
    titles_before = len(depth_calls(case))
    feeder.start()
    try:
        samples = window_pixels(case, *face_at, 1500, 2)
    finally:
        stop.set()
        feeder.join(5)
    titles = len(depth_calls(case)) - titles_before
    check(titles >= 20, f"only {titles} new depths while sampling")
    covered = [s for s in samples if s != face]
    check(not covered, f"{len(covered)} of {len(samples)} samples of the face were not {face}: {covered[:10]}")

    # Another window activated and Bathyra again: the caption changes its
    # colours, the button stays.
    host = case.info(HOST)["rect"]
    spot = next(((x, y) for x, y in ((host[0] + 20, host[3] - 20), (host[2] - 20, host[3] - 20),
                                    (host[0] + 20, host[1] + 40), (host[2] - 20, host[1] + 40))
                 if not (rect[0] <= x < rect[2] and rect[1] <= y < rect[3])), None)
    check(spot, f"no part of the host's window {host} outside Bathyra's {rect}")
    case.mouse_click(*spot)
    poll(lambda: window_pixels(case, *caption_at, 1, 0)[0] != caption_colour, 10,
         "the caption in its inactive colours")
    check_equal(window_pixels(case, *face_at, 1, 0)[0], face, "the face with the window inactive")
    case.mouse_click(rect[0] + 80, rect[1] + 10)
    poll(lambda: window_pixels(case, *caption_at, 1, 0)[0] == caption_colour, 10,
         "the caption in its active colours again")
    check_equal(window_pixels(case, *face_at, 1, 0)[0], face, "the face with the window active again")
    case.probe("click", FORM, IDS["bStop"])
    close(case, program)


WM_NCLBUTTONDOWN, WM_LBUTTONUP = 0xA1, 0x202
HTCAPTION, HTBORDER = 2, 18


def send(case, message, wparam, x, y):
    """Sends a mouse message with the point (x, y) packed as the system packs it."""
    lparam = ((y & 0xFFFF) << 16) | (x & 0xFFFF)
    if lparam >= 1 << 31:
        lparam -= 1 << 32
    return case.probe("send", FORM, message, wparam, lparam)[0]


@wine_test()
def test_a_press_on_the_button_is_its_own_only_where_the_system_says_caption(case):
    case.install()
    case.write_ini(POSITION)
    program = case.start("Bathyra.exe")
    case.wait_main_window()
    caption = Caption(case)
    x, y = caption.button_centre(case.info(FORM)["rect"])
    # Over the button, but the system's hit test gave the point to another
    # part of the frame: that part's, so the roller neither captures nor rolls.
    check_equal(send(case, WM_NCLBUTTONDOWN, HTBORDER, x, y), "capture 0", "after a border press over the button")
    check_equal(region(case), "none", "region after a border press over the button")
    # The same point as caption: the button's press, which captures the mouse.
    check_equal(send(case, WM_NCLBUTTONDOWN, HTCAPTION, x, y), "capture 1", "after a caption press on the button")
    # Released over the client area, off the button: no roll, capture gone.
    check_equal(send(case, WM_LBUTTONUP, 0, 5, 5), "capture 0", "after the release off the button")
    check_equal(region(case), "none", "region after a press released off the button")
    close(case, program)
