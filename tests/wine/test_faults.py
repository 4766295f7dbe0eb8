"""What a boat throws at Bathyra under Wine: the sounder's cable pulled and
plugged in again, the host killed or hung, settings files that are read-only
or damaged, and a host library planted where the program must not load it."""

import os
import random
import re
import shutil
import time

from harness import check, check_equal, control_ids, poll, wine_test
from test_road import (FORM, HOST, PORT_SHARED, START_CALLS, STOP_CALLS, calls, configure, launch, press, sent_depths,
                       sounding, wait_calls, wait_depths_settled)

IDS = control_ids()


OLD_DEPTH_MARKED = re.compile(r"Bathyra 2\.01 - Depth = 4\.50 m \(no data for \d+ s\)")
STALE_TITLE = re.compile(r"Bathyra 2\.01 - Depth = 4\.50 m \(no data for \d+ s; nothing arrives: cable, port or sounder off\?\)")


def responds(case):
    """The window answers messages (uiprobe gives up on a hung window)."""
    return case.caption(FORM)


@wine_test(timeout=120)
def test_a_pulled_cable_leaves_the_program_working(case):
    launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    line.write(b"$SDDPT,4.5,0.0\r\n")
    poll(lambda: sent_depths(case)[-1:] == [4.5], 10, "a depth before the cable is pulled")

    line.unplug()
    case.port_to_directory(1)  # as a USB adapter that is gone
    time.sleep(1)
    check_equal(responds(case), "Bathyra 2.01 - Depth = 4.50 m", "title while unplugged")
    before = len(calls(case))
    press(case, "bStop")
    check_equal(wait_calls(case, before + 3, "Stop's calls")[before:], STOP_CALLS, "Stop while unplugged")

    press(case, "bStart")
    box = case.message_box()
    check_equal(box.texts, ["Error opening com port\nCOM1: the port is in use by another program (system error 5).\n"
                            f"{PORT_SHARED}"], "Start while the adapter is gone")

    # Plugged in again: a new terminal behind the same COM port.
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    line.write(b"$SDDBT,25.0,f,7.62,M,4.2,F\r\n")
    poll(lambda: sent_depths(case)[-1:] == [7.62], 10, "depths after plugging in again")
    check_equal(responds(case), "Bathyra 2.01 - Depth = 7.62 m", "title after plugging in again")


@wine_test(timeout=120)
def test_a_host_that_dies_or_hangs_costs_at_most_its_time_out(case):
    program = launch(case)
    host = case.programs[0]
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    with sounding(line, lambda n: f"$SDDPT,{n % 40 + 2}.5,0.0\r\n"):
        poll(lambda: len(sent_depths(case)) >= 10, 20, "depths flowing")
        host.kill()
        host.wait(20)
        killed_at = len(sent_depths(case))
        poll(lambda: len(sent_depths(case)) >= killed_at + 20, 20, "depths after the host was killed")
        check(responds(case).startswith("Bathyra 2.01 - Depth = "), "the window answers")
    # Lines still queued behind a busy program would otherwise reach the host
    # among Start's calls below.
    wait_depths_settled(case)
    results = {c.result for c in case.host_calls()[-10:] if c.name == "kelSetDepth"}
    check(results and "0" not in results, f"kelSetDepth reported success without a host: {results}")

    # A host that takes 2 s to answer: each call gives up after the 200 ms time-out.
    case.start("kelhost.exe", "/delay:2000")
    case.wait_window(HOST)
    before = len(case.host_calls())
    press(case, "bStart")
    check_equal(wait_calls(case, before + 5, "Start's calls with a slow host")[before:], START_CALLS,
                "Start with a slow host")
    first = len(case.host_calls())
    for n in range(5):
        line.write(f"$SDDPT,{n + 60}.5,0.0\r\n".encode())
        time.sleep(0.05)
    poll(lambda: sum(c.name == "kelSetDepth" for c in case.host_calls()[first:]) >= 5, 30, "five depths")
    started = [c.time_us for c in case.host_calls()[first:] if c.name == "kelSetDepth"][:5]
    gaps_ms = [(b - a) / 1000 for a, b in zip(started, started[1:])]
    check(all(g < 1500 for g in gaps_ms), f"a call waited for the slow host instead of its time-out: {gaps_ms} ms")
    check(responds(case).startswith("Bathyra 2.01 - Depth = "), "the window answers")
    case.probe("close", FORM)
    check_equal(program.wait(30), 0, "exit code")


@wine_test()
def test_a_read_only_settings_file_is_reported_and_kept(case):
    case.install()
    content = b"[System]\r\nLeft=200\r\nTop=150\r\nBaud Rate=9600\r\nCom Port=2\r\n"
    ini = case.folder / "Bathyra.ini"
    ini.write_bytes(content)
    os.chmod(ini, 0o444)
    program = case.start("Bathyra.exe")
    case.wait_main_window()
    case.probe("move", FORM, 260, 170)  # so that there is something to write
    case.probe("close", FORM)
    box = case.message_box()
    check(box.text.startswith("Unable to write to ") and box.text.endswith("\\app\\Bathyra.ini."),
          f"unexpected error text {box.text!r}")
    check_equal(program.wait(20), 0, "exit code")
    check_equal(ini.read_bytes(), content, "the read-only settings file")
    check_equal(calls(case), STOP_CALLS, "shut-down's host calls")


def garbage():
    rng = random.Random(8)
    return bytes(rng.choice([b for b in range(256) if b not in b"=[]\r\n"]) for _ in range(3000))


SETTINGS_CASES = [
    # (name, file content, error box text or None, (Left, Top), (cPort, cBaud))
    ("binary garbage", garbage(), None, (100, 100), ("1", "4800")),
    ("a byte-order mark", b"\xef\xbb\xbf[System]\r\nLeft=200\r\nTop=150\r\nCom Port=3\r\n", None, (200, 150),
     ("3", "4800")),
    ("duplicate sections", b"[System]\r\nLeft=210\r\n[System]\r\nLeft=300\r\nTop=160\r\n", None, (210, 100),
     ("1", "4800")),
    ("far out of range", b"[System]\r\nLeft=2147483647\r\nTop=-2147483648\r\n", None, (100, 0), ("1", "4800")),
    ("beyond an integer", b"[System]\r\nLeft=99999999999\r\nCom Port=4\r\n",
     "'99999999999' is not a valid integer value.", (370, 293), ("1", "4800")),
    ("quoted values", b"[System]\r\nLeft=\"200\"\r\nTop='150'\r\nBaud Rate=\"9600\"\r\nCom Port=\"2\"\r\n", None,
     (200, 150), ("2", "9600")),
]


@wine_test(timeout=180)
def test_damaged_settings_files_give_defaults_or_the_error_box(case):
    case.install()
    for name, content, error, position, fields in SETTINGS_CASES:
        (case.folder / "Bathyra.ini").write_bytes(content)
        program = case.start("Bathyra.exe")
        if error:
            box = case.message_box()
            check_equal((box.text, box.icon), (error, "error"), f"{name}: error box")
        case.wait_main_window()
        check_equal(case.rect(FORM)[:2], position, f"{name}: window position")
        got = (case.control_text(FORM, IDS["cPort"]), case.control_text(FORM, IDS["cBaud"]))
        check_equal(got, fields, f"{name}: cPort and cBaud")
        case.probe("close", FORM)
        check_equal(program.wait(20), 0, f"{name}: exit code")


@wine_test()
def test_a_host_library_planted_in_the_working_folder_is_not_loaded(case):
    # The working folder is not the program's: a kelapi.dll there must be
    # ignored, so the program reports the missing library instead.
    case.install(kelapi=False)
    shutil.copy2(case.build.need(case.build.kelapi), case.logs / "kelapi.dll")
    program = case.start("Bathyra.exe")
    box = case.message_box()
    check("kelapi.dll" in box.text.lower(), f"the box does not name kelapi.dll: {box.text!r}")
    check(program.wait(20) != 0, "the program started with a library from its working folder")
    check(not (case.logs / "kelapi.log").exists(), "the planted library was loaded")


@wine_test(timeout=150)
def test_a_replaced_adapter_brings_the_depths_back_without_a_click(case):
    # Pulled during a run, then another terminal on the same COM port: the
    # title marks the last depth meanwhile, and the depths come back with no
    # click and no message.
    case.write_ini("[System]\r\nStale Seconds=3\r\n")
    launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    line.write(b"$SDDPT,4.5,0.0\r\n")
    poll(lambda: sent_depths(case)[-1:] == [4.5], 10, "a depth before the adapter is pulled")
    before = len(case.host_calls())

    line.unplug()
    case.port_to_directory(1)  # gone: the port does not open
    poll(lambda: STALE_TITLE.fullmatch(responds(case) or ""), 15, "the stale mark in the title")
    case.screenshot("stale-title", case.rect(FORM))
    time.sleep(4)  # the port is tried and refused meanwhile
    check(STALE_TITLE.fullmatch(responds(case)), f"title while away: {responds(case)!r}")

    line = case.serial_line(1)
    line.wait_ready(15)
    line.write(b"$SDDBT,25.0,f,7.62,M,4.2,F\r\n")
    poll(lambda: sent_depths(case)[-1:] == [7.62], 10, "a depth after the adapter is back")
    check_equal(responds(case), "Bathyra 2.01 - Depth = 7.62 m", "title after the adapter is back")
    check_equal([c.name for c in case.host_calls()[before:]], ["kelSetDepth"], "host calls meanwhile")
    check_equal(case.count_windows("#32770"), 0, "message boxes")


WM_POWERBROADCAST = 0x218
PBT_APMRESUMEAUTOMATIC = 0x12


def cut_off_then(case, line, brk):
    """A depth, then a sentence cut off in the middle by `brk`; returns the
    line that carries the sentences after the break."""
    line.write(b"$SDDPT,1.5,0.0\r\n")
    poll(lambda: sent_depths(case)[-1:] == [1.5], 10, "a depth before the break")
    line.write(b"$SDDBT,20.0,f,6.10")
    time.sleep(1)  # read into the line being assembled
    return brk()


@wine_test(timeout=120)
def test_a_sentence_cut_off_by_a_pull_is_never_joined_to_the_next(case):
    launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()

    def pull():
        line.unplug()
        case.port_to_directory(1)
        time.sleep(1)
        back = case.serial_line(1)  # plugged in again: a new terminal behind COM1
        back.wait_ready(15)
        return back

    line = cut_off_then(case, line, pull)
    line.write(b"$SDDPT,4.5,0.0\r\n")
    poll(lambda: sent_depths(case)[-1:] == [4.5], 10, "the first depth after the return")
    wait_depths_settled(case)
    check_equal(sent_depths(case), [1.5, 4.5], "depths sent")
    check_equal(responds(case), "Bathyra 2.01 - Depth = 4.50 m", "title after the return")
    check_equal(case.count_windows("#32770"), 0, "message boxes")


@wine_test(timeout=120)
def test_a_wake_from_sleep_reopens_the_port_and_cuts_off_the_sentence_it_interrupted(case):
    launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    before = len(case.host_calls())

    def wake():
        case.probe("send", FORM, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0)
        line.wait_ready()
        return line

    cut_off_then(case, line, wake)
    line.write(b"$SDDPT,4.5,0.0\r\n")
    poll(lambda: sent_depths(case)[-1:] == [4.5], 10, "the first depth after the wake")
    wait_depths_settled(case)
    check_equal(sent_depths(case), [1.5, 4.5], "depths sent")
    check_equal([c.name for c in case.host_calls()[before:]], ["kelSetDepth"] * 2, "host calls: the depths only")
    check_equal(responds(case), "Bathyra 2.01 - Depth = 4.50 m", "title after the wake")
    check_equal(case.count_windows("#32770"), 0, "message boxes")


@wine_test(timeout=120)
def test_a_depth_from_before_stop_is_marked_at_once_in_a_new_run(case):
    # Stop, and Start again 12 s later on a line that stays silent: the depth
    # in the title is older than the default threshold of 10 s from the new
    # run's first tick on, not ten seconds into the run.
    launch(case)
    line = case.serial_line(1)
    press(case, "bStart")
    line.wait_ready()
    line.write(b"$SDDPT,4.5,0.0\r\n")
    poll(lambda: sent_depths(case)[-1:] == [4.5], 10, "a depth before Stop")
    before = len(calls(case))
    press(case, "bStop")
    wait_calls(case, before + 3, "Stop's calls")
    time.sleep(12)
    check_equal(responds(case), "Bathyra 2.01 - Depth = 4.50 m", "title while stopped")

    press(case, "bStart")
    # The mark comes at once; its cause once the new run itself has been
    # silent for the threshold's seconds, since a second of it is too little to judge.
    poll(lambda: OLD_DEPTH_MARKED.fullmatch(responds(case) or ""), 2, "the stale mark within 2 s of Start")
    case.screenshot("old-depth-marked", case.rect(FORM))
    seconds = int(re.search(r"for (\d+) s", responds(case)).group(1))
    check(seconds >= 12, f"the mark counts from the depth's arrival: {responds(case)!r}")
    poll(lambda: STALE_TITLE.fullmatch(responds(case) or ""), 15, "the cause once the run has been silent 10 s")
    check_equal(case.count_windows("#32770"), 0, "message boxes")


@wine_test(timeout=90)
def test_the_open_failure_box_names_the_port_that_was_tried(case):
    # The port is named as Start tried it, whichever way it was typed.
    launch(case)
    case.port_to_directory(1)
    case.port_to_directory(4)
    case.port_to_directory(8)
    for typed, port in (("COM4", "COM4"), (" 8", "COM8"), ("1", "COM1")):
        configure(case, typed, "4800")
        press(case, "bStart")
        box = case.message_box()
        check_equal(box.texts, [f"Error opening com port\n{port}: the port is in use by another program "
                                f"(system error 5).\n{PORT_SHARED}"], f"box after typing {typed!r}")
        press(case, "bStop")
