"""The serial component under Wine, through commprobe.exe: a COM port mapped
to a pseudo-terminal carries every byte value unchanged; a port that cannot
be opened is reported."""

from harness import check, check_equal, wine_test


def received_bytes(text):
    """commprobe prints each byte as two hex digits; other words are ignored."""
    data = bytearray()
    for word in text.split():
        if len(word) % 2 == 0 and all(c in "0123456789abcdefABCDEF" for c in word):
            data += bytes.fromhex(word)
    return bytes(data)


@wine_test()
def test_every_byte_value_passes_unchanged(case):
    case.install(bathyra=False, kelapi=False, commprobe=True)
    line = case.serial_line(3)
    sent = bytes(range(256))
    program = case.start("commprobe.exe", 3, len(sent), 15000)
    line.wait_ready()
    check_equal(line.speed(), 4800, "line speed set by the probe's port")
    line.write(sent)
    code = program.wait(30)
    got = received_bytes(program.stdout())
    if got != sent:
        first = next((i for i, (a, b) in enumerate(zip(got, sent)) if a != b), min(len(got), len(sent)))
        check(False, f"received {len(got)} of {len(sent)} bytes, first difference at byte {first} "
                     f"(sent {sent[first:first + 4].hex()}, got {got[first:first + 4].hex()})")
    check_equal(code, 0, "commprobe exit code")


@wine_test()
def test_port_that_cannot_be_opened_is_reported_with_its_reason(case):
    case.install(bathyra=False, kelapi=False, commprobe=True)
    # COM4 is mapped to a directory, which opens as a port that another
    # program holds; COM20 is mapped to nothing at all.
    case.port_to_directory(4)
    for port, reason in ((4, "COM4: the port is in use by another program (system error 5).\n"
                             "A port cannot be shared: the usual cause is a chart or navigation program reading it."),
                         (20, "COM20: there is no such port on this computer (system error 2).")):
        program = case.start("commprobe.exe", port, 1, 2000)
        box = case.message_box()
        check_equal(box.texts, [f"Error opening com port\n{reason}"], f"box for COM{port}")
        check_equal(program.wait(20), 2, f"commprobe exit code for COM{port}")
