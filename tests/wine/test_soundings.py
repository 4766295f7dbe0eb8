"""What makes the soundings fit for a chart, under Wine, on a pseudo-terminal
standing in for the sounder: the transducer offset typed on the Config page
reaches the host and the title; the spike filter keeps a wild reading from
the host and lets a shoal through; a recording plays back through the
simulator into a second run with the same depths."""

import struct
import subprocess
import sys

from harness import TIMEOUT_SCALE, check, check_equal, control_ids, poll, sounder, wine_test
from test_network import free_udp_port, udp_listening
from test_shallow_alarm import TITLE, close, launch, send_depth, sent_depths

FORM = "TForm1"
IDS = control_ids()


def start_with(case, ini, **fields):
    """Bathyra beside the stand-in host with the Config page's fields typed
    in (by control name), started on COM1."""
    program = launch(case, ini)
    for name, text in fields.items():
        case.probe("set-text", FORM, IDS[name], text)
    line = case.serial_line(1)
    case.probe("click", FORM, IDS["bStart"])
    line.wait_ready()
    return program, line


@wine_test(timeout=180)
def test_an_offset_reaches_the_host_and_the_title_says_so(case):
    program, line = start_with(case, "[System]\n", cOffset="0.30")
    send_depth(case, line, "$SDDPT,4.5,0.3*55", TITLE + "4.80 m (+0.30)")
    # The no-depth value goes on as it came, without the mark.
    send_depth(case, line, "$SDDBT,,f,,M,,F", TITLE + "-777.00 m")
    got = sent_depths(case)
    check_equal(len(got), 2, "depths at the host")
    check(struct.pack("<d", got[0]) == struct.pack("<d", 4.5 + 0.3), f"the host got {got[0]!r}, not 4.8")
    check_equal(got[1], -777.0, "the no-depth value at the host")
    case.screenshot("offset", case.rect(FORM))
    case.probe("select-tab", FORM, IDS["PageControl1"], 1)
    case.screenshot("config-page", case.rect(FORM))
    close(case, program)
    check(("Depth Offset", "0.30") in case.read_ini()[0][1], "the offset is kept")


@wine_test(timeout=180)
def test_the_filter_keeps_a_spike_from_the_host_and_lets_a_shoal_through(case):
    program, line = start_with(case, "[System]\nSpike Filter=1\n")
    for _ in range(6):
        send_depth(case, line, "$SDDPT,4.5,0.0*56", TITLE + "4.50 m")
    # Dropped: nothing reaches the host, so the next depth is the proof.
    line.write(b"$SDDPT,45.0,0.0*66\r\n")
    send_depth(case, line, "$SDDPT,4.6,0.0*55", TITLE + "4.60 m")
    line.write(b"$SDDPT,2.0,0.0*55\r\n")
    send_depth(case, line, "$SDDPT,2.0,0.0*55", TITLE + "2.00 m")
    got = sent_depths(case)
    check(45.0 not in got, f"the spike reached the host: {got}")
    check_equal(got[-2:], [4.6, 2.0], "the last depths at the host")
    case.probe("select-tab", FORM, IDS["PageControl1"], 2)
    case.probe("wait-text", FORM, IDS["LineStatus"], "2 filtered", 5000)
    log = case.control_text(FORM, IDS["Memo1"]).split("\r\n")
    check("$SDDPT,45.0,0.0*66   [filtered: spike]" in log, f"the log's mark: {log}")
    case.screenshot("filtered", case.rect(FORM))
    close(case, program)


def file_lines(path):
    return path.read_bytes().decode("latin-1").split("\r\n")[:-1] if path.exists() else []


@wine_test(timeout=300)
def test_a_recording_replays_into_a_second_run_with_the_same_depths(case):
    records = case.root / "records"
    program, line = start_with(case, "[System]\n", cRecord=case.windows_path(records))
    sentences = ["$GPGLL,4916.45,N,12311.12,W,225444,A*31"]
    sentences += [(sounder.dbt if n % 2 else sounder.dpt)(4 + n / 10, decimals=2) for n in range(12)]
    sentences += ["$SDDBT,,f,,M,,F"]
    for sentence in sentences:
        line.write(sentence.encode() + b"\r\n")
    poll(lambda: len(sent_depths(case)) >= 13, 20, "the first run's depths")
    first = sent_depths(case)
    case.probe("click", FORM, IDS["bStop"])
    # Stop closes the files once the writer has written what came before it.
    raw = poll(lambda: sorted(records.glob("Bathyra-*.nmea")), 10, "the raw file")[0]
    recorded = poll(lambda: (lambda l: l if len(l) == len(sentences) else None)(file_lines(raw)), 10,
                    f"{len(sentences)} lines in {raw.name}")
    for got, sent in zip(recorded, sentences):
        check(got.startswith("\\c:") and got.endswith("\\" + sent), f"recorded {got!r} for {sent!r}")
    rows = file_lines(raw.with_suffix(".csv"))
    check_equal(rows[0], "time_utc,depth_m,sounder_depth_m,offset_m,filter,sentence", "the CSV's header")
    check_equal([float(r.split(",")[1]) for r in rows[1:]], first, "the CSV's depths against the host's calls")

    # The second run takes the recording from the simulator, at its recorded pace.
    port = free_udp_port()
    case.probe("set-text", FORM, IDS["cPort"], f"udp:{port}")
    case.probe("click", FORM, IDS["bStart"])
    poll(lambda: udp_listening(port), 10 * TIMEOUT_SCALE, "Bathyra to listen")
    before = len(sent_depths(case))
    replay = subprocess.run([sys.executable, sounder.__file__, "--replay", str(raw), "--udp", str(port)],
                            capture_output=True, timeout=60)
    check_equal(replay.returncode, 0, f"the simulator's replay: {replay.stderr.decode(errors='replace')}")
    poll(lambda: len(sent_depths(case)) - before >= len(first), 20 * TIMEOUT_SCALE, "the replayed depths")
    check_equal(sent_depths(case)[before:], first, "the replayed run's depths")
    close(case, program)
