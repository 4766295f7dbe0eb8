"""Bathyra.exe's main window: start-up from the settings file, shut-down
calls to the host library and the settings written back."""

from harness import check, check_equal, control_ids, image_mean, wine_test

FORM = "TForm1"
CAPTION = "Bathyra 2.01"
OUTER_SIZE = (428, 261)
SHUTDOWN_CALLS = ["kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0"]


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


def check_shutdown_calls(case):
    calls = case.host_calls()
    check_equal([c.short() for c in calls], SHUTDOWN_CALLS, "host calls of a run without Start")
    times = [c.time_us for c in calls]
    check(times == sorted(times), f"host calls logged out of time order: {times}")


@wine_test()
def test_settings_restored_and_saved_at_shutdown(case):
    program = start(case, "[System]\nLeft=200\nTop=150\nBaud Rate=9600\nCom Port=3\n")
    case.wait_window(FORM)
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
                                              ("Com Port", "COM3")])], "Bathyra.ini after shut-down")
    check_shutdown_calls(case)


@wine_test()
def test_first_run_without_settings_file(case):
    program = start(case)
    case.wait_window(FORM)
    check_equal(case.rect(FORM)[:2], (100, 100), "window position")
    check_equal(fields(case), ("1", "4800"), "cPort and cBaud")
    close(case, program)
    check_equal(case.read_ini(), [("System", [("Left", "100"), ("Top", "100"), ("Baud Rate", "4800"),
                                              ("Com Port", "1")])], "Bathyra.ini created at shut-down")
    check_shutdown_calls(case)


@wine_test()
def test_non_integer_left_shows_error_and_keeps_stored_layout(case):
    program = start(case, "[System]\nLeft=abc\nTop=50\nBaud Rate=19200\nCom Port=5\n")
    box = case.message_box()
    check_equal(box.caption, "Bathyra", "error box caption")
    check_equal(box.text, "'abc' is not a valid integer value.", "error box text")
    check_equal(box.icon, "error", "error box icon")

    case.wait_window(FORM)
    info = case.info(FORM)
    check_equal(info["caption"], CAPTION, "caption")
    check_equal(info["rect"][:2], (370, 293), "window position")
    check_equal(fields(case), ("1", "4800"), "cPort and cBaud")
    close(case, program)
    check_equal(case.read_ini(), [("System", [("Left", "370"), ("Top", "293"), ("Baud Rate", "4800"),
                                              ("Com Port", "1")])], "Bathyra.ini after shut-down")


@wine_test()
def test_missing_host_library_is_reported_and_ends_the_program(case):
    case.install(kelapi=False)
    program = case.start("Bathyra.exe")
    box = case.message_box(press=False)
    check("kelapi.dll" in box.text.lower(), f"the box does not name kelapi.dll: {box.text!r}")
    check_equal(box.icon, "error", "error box icon")
    check_equal(case.count_windows(FORM), 0, "main windows created")
    case.message_box()
    code = program.wait(20)
    check(code != 0, "the program reported success after failing to load its host library")
    check(not (case.folder / "Bathyra.ini").exists(), "settings written although the program never started")
