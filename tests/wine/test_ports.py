"""The Config page's drop-down lists under Wine: the Port list offers the
prefix's ports, which Wine names in its serial device map, is made again at
a device notice without touching the typed text, and a port picked from it
with the mouse is the one Start opens and the settings file keeps."""

import re

from harness import check, check_equal, poll, wine_test
from test_road import FORM, IDS, launch, press, sent_depths

SERIALCOMM = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"
WM_DEVICECHANGE, DBT_DEVNODES_CHANGED = 0x219, 0x7
CONFIG_PAGE = 1


def device_map(case):
    """The port names of the prefix's serial device map, by number."""
    wine = case.session.wine
    text = wine.run(wine.command("reg", "query", SERIALCOMM)).stdout.decode(errors="replace")
    return sorted(re.findall(r"REG_SZ\s+(COM\d+)", text), key=lambda name: int(name[3:]))


def items(case, name):
    return case.probe("combo-items", FORM, IDS[name])


def ports_listed(case):
    """The port names of the Port list's items, without their devices' names."""
    return [item.split("  ")[0] for item in items(case, "cPort")]


def device_notice(case):
    """What the system broadcasts when a device node is added or removed."""
    case.probe("send", FORM, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0)


def click_arrow(case, name):
    """Opens or closes the list, as a click on the field's arrow does."""
    left, top, right, bottom = (int(v) for v in case.probe("control-rect", FORM, IDS[name])[0].split())
    case.mouse_click(right - 5, (top + bottom) // 2)


def item_point(case, name, index):
    """Where a click picks the item, once the list is open."""
    point = poll(lambda: case.probe("combo-item-point", FORM, IDS[name], index, allowed=(0, 1)), 5,
                 f"{name}'s list to open")
    return tuple(int(v) for v in point[0].split())


def pick(case, name, item, shot=None):
    """Opens the list and clicks the item."""
    click_arrow(case, name)
    point = item_point(case, name, items(case, name).index(item))
    if shot:
        case.screenshot(shot, case.rect(FORM))
    case.mouse_click(*point)
    poll(lambda: case.control_text(FORM, IDS[name]) == item, 5, f"{item!r} in {name}")


@wine_test(timeout=180)
def test_the_port_list_offers_the_ports_present_and_a_picked_port_opens(case):
    mapped = device_map(case)
    check("COM8" in mapped, f"COM8 is not in the prefix's device map: {mapped}")
    program = launch(case)
    case.probe("select-tab", FORM, IDS["PageControl1"], CONFIG_PAGE)
    check_equal(ports_listed(case), mapped, "the Port list")
    check_equal(items(case, "cBaud"), ["4800", "9600", "19200", "38400", "57600", "115200", "Auto"], "the Baud list")
    check_equal(items(case, "cUnits"), ["m", "ft", "fathoms"], "the Units list")

    # A port that comes while the program runs is listed at the notice.
    case.probe("set-text", FORM, IDS["cPort"], "12 typed")
    wine = case.session.wine
    wine.run(wine.command("reg", "add", SERIALCOMM, "/v", r"\Device\BathyraTest", "/t", "REG_SZ", "/d", "COM20",
                          "/f"))
    try:
        device_notice(case)
        check_equal(ports_listed(case), mapped + ["COM20"], "the Port list after a port came")
    finally:
        wine.run(wine.command("reg", "delete", SERIALCOMM, "/v", r"\Device\BathyraTest", "/f"))
    device_notice(case)
    check_equal(ports_listed(case), mapped, "the Port list after it went")
    check_equal(case.control_text(FORM, IDS["cPort"]), "12 typed", "the typed text after the lists")

    # Opening the list may complete the text to the first item it begins,
    # unannounced (Wine's does: COM becomes COM1); Start takes the text shown.
    case.probe("set-text", FORM, IDS["cPort"], "COM")
    click_arrow(case, "cPort")
    item_point(case, "cPort", 0)
    click_arrow(case, "cPort")
    shown = case.control_text(FORM, IDS["cPort"])
    press(case, "bStart")
    text = case.message_box().text
    check(f"\n{shown}: " in text or f'"{shown}"' in text, f"Start with {shown!r} in the field said {text!r}")

    line = case.serial_line(8)
    com8 = next(item for item in items(case, "cPort") if item.split("  ")[0] == "COM8")
    pick(case, "cPort", com8, shot="list")
    press(case, "bStart")
    line.wait_ready()
    line.write(b"$SDDPT,4.5,0.0\r\n")
    poll(lambda: 4.5 in sent_depths(case), 20, "the depth from COM8 at the host")

    # Typed, as before the list.
    press(case, "bStop")
    line.wait_closed()
    case.probe("set-text", FORM, IDS["cPort"], "com8")
    press(case, "bStart")
    line.wait_ready()
    line.write(b"$SDDPT,5.5,0.0\r\n")
    poll(lambda: 5.5 in sent_depths(case), 20, "the depth from a typed COM8 at the host")
    pick(case, "cPort", com8)
    case.probe("close", FORM)
    check_equal(program.wait(20), 0, "exit code")
    stored = "8" if "  " in com8 else "COM8"
    check_equal(dict(case.read_ini()[0][1]).get("Com Port"), stored, f"the port stored for {com8!r}")
