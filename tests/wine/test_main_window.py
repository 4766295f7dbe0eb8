"""Bathyra.exe's main window: start-up from the settings file, shut-down
calls to the host library and the settings written back."""

import re
import shutil

from harness import check, check_equal, control_ids, image_mean, poll, wine_test

FORM = "TForm1"
CAPTION = "Bathyra 2.01"
OUTER_SIZE = (428, 261)
SHUTDOWN_CALLS = ["kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0"]
PANEL1_HEIGHT = 34
# Stored places that no alignment or anchor changes: (left, top, width, height).
FIXED_PLACES = {"cPort": (108, 34, 200, 21), "cBaud": (108, 59, 70, 21),
                "bStart": (136, 5, 75, 25), "bStop": (220, 5, 75, 25)}


IDS = control_ids()


def start(case, ini=None):
    case.install()
    if ini is not None:
        case.write_ini(ini)
    return case.start("Bathyra.exe")


def close(case, program):
    case.probe("close", FORM)
    check_equal(program.wait(20), 0, "exit code after closing the window")


def fields(case):
    return case.control_text(FORM, IDS["cPort"]), case.control_text(FORM, IDS["cBaud"])


def named_rows(case):
    """The program's controls as uiprobe lists them, by name. The windows
    inside a combo box are its own, whatever their IDs (its edit's is 1001)."""
    names = {number: name for name, number in IDS.items()}
    rows = case.children(FORM)
    combos = {row["id"] for row in rows if row["class"].lower() == "combobox"}
    return {names[int(row["id"])]: row for row in rows
            if int(row["id"]) in names and not (row["depth"] != "0" and row["parent"] in combos)}


def layout(case):
    """Each control's (left, top, width, height) in its parent's client area, by name."""
    return {name: tuple(int(v) for v in row["pos"].split(",")) for name, row in named_rows(case).items()}


def window_size(case):
    """Outer rectangle and client size of the main window."""
    info = case.info(FORM)
    return info["rect"], tuple(int(v) for v in info["client"].split())


def check_filled(controls, client, tab_insets, when):
    """The aligned controls for a client area: page control above the bottom
    strip, pages inside the page control's tab insets, Panel3 filling its page,
    Memo1 its page above the status line along the page's bottom."""
    width, height = client
    pages = (0, 0, width, height - PANEL1_HEIGHT)
    check_equal(controls["PageControl1"], pages, f"PageControl1 {when}")
    check_equal(controls["Panel1"], (0, height - PANEL1_HEIGHT, width, PANEL1_HEIGHT), f"Panel1 {when}")
    left, top, right, bottom = tab_insets
    page = (left, top, pages[2] - left - right, pages[3] - top - bottom)
    for sheet in ("TabSheet1", "TabSheet2", "TabSheet3"):
        check_equal(controls[sheet], page, f"{sheet} {when}")
    check_equal(controls["Panel3"], (0, 0, page[2], page[3]), f"Panel3 {when}")
    status = controls["LineStatus"][3]
    check(0 < status < page[3] // 4, f"LineStatus {when}: {status} high")
    check_equal(controls["LineStatus"], (0, page[3] - status, page[2], status), f"LineStatus {when}")
    check_equal(controls["Memo1"], (0, 0, page[2], page[3] - status), f"Memo1 {when}")


def check_shutdown_calls(case):
    calls = case.host_calls()
    check_equal([c.short() for c in calls], SHUTDOWN_CALLS, "host calls of a run without Start")
    times = [c.time_us for c in calls]
    check(times == sorted(times), f"host calls logged out of time order: {times}")


@wine_test()
def test_settings_restored_and_saved_at_shutdown(case):
    program = start(case, "[System]\nLeft=200\nTop=150\nBaud Rate=9600\nCom Port=3\n")
    case.wait_main_window()
    info = case.info(FORM)
    check_equal(info["caption"], CAPTION, "caption")
    check_equal(info["rect"][:2], (200, 150), "window position")
    check_equal((info["rect"][2] - info["rect"][0], info["rect"][3] - info["rect"][1]), OUTER_SIZE, "outer size")
    check(info["topmost"], "the window does not stay on top")
    check_equal(fields(case), ("3", "9600"), "cPort and cBaud")
    check_equal(case.host_calls(), [], "host calls before any user action")

    shot = case.screenshot("main-window", info["rect"])
    check(image_mean(shot) > 0.25, f"the window looks undrawn in {shot}")

    # Moved and edited, so the values written back must come from the window.
    case.probe("move", FORM, 240, 180)
    case.probe("set-text", FORM, IDS["cPort"], "COM3")
    case.probe("set-text", FORM, IDS["cBaud"], "19200 ")
    close(case, program)
    check_equal(case.read_ini(), [("System", [("Left", "240"), ("Top", "180"), ("Baud Rate", "19200 "),
                                              ("Com Port", "COM3"), ("Stale Seconds", "10")])],
                "Bathyra.ini after shut-down")
    check_shutdown_calls(case)


@wine_test()
def test_first_run_without_settings_file(case):
    program = start(case)
    case.wait_main_window()
    check_equal(case.rect(FORM)[:2], (100, 100), "window position")
    check_equal(fields(case), ("1", "4800"), "cPort and cBaud")
    close(case, program)
    check_equal(case.read_ini(), [("System", [("Left", "100"), ("Top", "100"), ("Baud Rate", "4800"),
                                              ("Com Port", "1"), ("Stale Seconds", "10")])],
                "Bathyra.ini created at shut-down")
    check_shutdown_calls(case)


@wine_test()
def test_non_integer_left_shows_error_and_keeps_stored_layout(case):
    program = start(case, "[System]\nLeft=abc\nTop=50\nBaud Rate=19200\nCom Port=5\n")
    box = case.message_box()
    check_equal(box.caption, "Bathyra", "error box caption")
    check_equal(box.text, "'abc' is not a valid integer value.", "error box text")
    check_equal(box.icon, "error", "error box icon")

    case.wait_main_window()
    info = case.info(FORM)
    check_equal(info["caption"], CAPTION, "caption")
    check_equal(info["rect"][:2], (370, 293), "window position")
    check_equal(fields(case), ("1", "4800"), "cPort and cBaud")
    close(case, program)
    check_equal(case.read_ini(), [("System", [("Left", "370"), ("Top", "293"), ("Baud Rate", "4800"),
                                              ("Com Port", "1"), ("Stale Seconds", "10")])],
                "Bathyra.ini after shut-down")


@wine_test()
def test_layout_follows_resized_window(case):
    program = start(case)
    case.wait_main_window()
    rect, client = window_size(case)
    before = layout(case)
    # Frame and tab sizes come from the theme, so they are measured, not assumed.
    sheet, pages = before["TabSheet1"], before["PageControl1"]
    tab_insets = (sheet[0], sheet[1], pages[2] - sheet[0] - sheet[2], pages[3] - sheet[1] - sheet[3])
    check_filled(before, client, tab_insets, "at the stored size")
    for name, place in FIXED_PLACES.items():
        check_equal(before[name], place, f"{name} at the stored size")
    check_equal((before["Edit1"][0], before["Edit1"][1], before["Edit1"][3]), (9, 34, 20), "Edit1's left, top, height")

    grow_x, grow_y = 100, 80
    case.probe("resize", FORM, rect[2] - rect[0] + grow_x, rect[3] - rect[1] + grow_y)
    grown = (client[0] + grow_x, client[1] + grow_y)
    poll(lambda: window_size(case)[1] == grown, 5, f"the client area to grow to {grown}")
    check_equal(window_size(case)[0], (rect[0], rect[1], rect[2] + grow_x, rect[3] + grow_y), "window after resizing")
    after = layout(case)
    check_filled(after, grown, tab_insets, "after resizing")
    left, top, width, height = before["Edit1"]
    check_equal(after["Edit1"], (left, top, width + grow_x, height), "Edit1 after resizing")
    for name in [*FIXED_PLACES, "Label1", "Label2", "Label3"]:
        check_equal(after[name], before[name], f"{name} after resizing")

    limit = case.text_limit(FORM, IDS["Memo1"])
    check(limit >= 0x7FFFFFFE, f"Memo1 takes at most {limit} characters; the log must hold 1000 lines of any length")
    close(case, program)


def copy_advice(case, source):
    """The closing sentence of each host library box: what to copy, from where to where."""
    return (f"Copy kelapi.dll from {source} into the folder that Bathyra.exe is in:\n\n"
            f"{case.windows_path(case.folder)}\n\nThen start Bathyra.exe again.")


@wine_test()
def test_missing_host_library_is_reported_and_ends_the_program(case):
    case.install(kelapi=False)
    program = case.start("Bathyra.exe")
    box = case.message_box(press=False)
    check_equal(box.text, "The program can't start because kelapi.dll was not found.\n\n"
                + copy_advice(case, "Kelmap's installation folder"), "box text")
    check_equal(box.icon, "error", "error box icon")
    check_equal(case.count_windows(FORM), 0, "main windows created")
    case.message_box()
    code = program.wait(20)
    check(code != 0, "the program reported success after failing to load its host library")
    check(not (case.folder / "Bathyra.ini").exists(), "settings written although the program never started")


@wine_test()
def test_host_library_without_an_operation_is_reported(case):
    case.install(kelapi=False)
    shutil.copy2(case.build.need(case.build.kelapi_without_setdepth), case.folder / "kelapi.dll")
    program = case.start("Bathyra.exe")
    box = case.message_box()
    library = case.windows_path(case.folder / "kelapi.dll")
    check_equal(box.text, "The procedure entry point kelSetDepth could not be located in the dynamic link library "
                f"{library}.\n\nThis kelapi.dll is older than the program needs: Kelmap 3.95.3 or later is needed. "
                + copy_advice(case, "the installation folder of that Kelmap"), "box text")
    check_equal(box.icon, "error", "error box icon")
    check(program.wait(20) != 0, "the program reported success without its host library")
    check_equal(case.count_windows(FORM), 0, "main windows created")
    check(not (case.folder / "Bathyra.ini").exists(), "settings written although the program never started")


@wine_test()
def test_host_library_that_cannot_be_loaded_is_reported(case):
    # A file by that name that is no library (a failed download, a page
    # saved from a DLL site) is refused by the loader.
    case.install(kelapi=False)
    (case.folder / "kelapi.dll").write_bytes(b"<html>kelapi.dll download</html>\n" * 40)
    program = case.start("Bathyra.exe")
    box = case.message_box()
    library = case.windows_path(case.folder / "kelapi.dll")
    check_equal(box.text, f"The program can't start because {library} could not be loaded (error 193).\n\n"
                "The program needs the kelapi.dll of Kelmap 3.95.3 or later. "
                + copy_advice(case, "the installation folder of that Kelmap"), "box text")
    check_equal(box.icon, "error", "error box icon")
    check(program.wait(20) != 0, "the program reported success without its host library")
    check_equal(case.count_windows(FORM), 0, "main windows created")


@wine_test()
def test_unwritable_settings_file_is_reported_at_shutdown(case):
    case.install()
    (case.folder / "Bathyra.ini").mkdir()  # a folder where the file should be
    program = case.start("Bathyra.exe")
    case.wait_main_window()
    check_equal(fields(case), ("1", "4800"), "cPort and cBaud without a readable settings file")
    case.probe("close", FORM)
    box = case.message_box()
    check_equal(box.caption, "Bathyra", "error box caption")
    check(re.fullmatch(r"Unable to write to [A-Z]:\\.*\\app\\Bathyra\.ini\.", box.text),
          f"unexpected error text {box.text!r}")
    check_equal(box.icon, "error", "error box icon")
    check_equal(program.wait(20), 0, "exit code after closing the window")
    check_shutdown_calls(case)
    check((case.folder / "Bathyra.ini").is_dir(), "the folder in the settings file's place was replaced")
    leftovers = [p.name for p in case.folder.iterdir() if p.name not in ("Bathyra.exe", "kelapi.dll",
                                                                         "kelapi.log", "Bathyra.ini")]
    check_equal(leftovers, [], "files left beside the executable")
