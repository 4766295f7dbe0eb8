"""What a Windows user gets beyond the program's function: the version
information, icon and manifest read back from Bathyra.exe, the common
controls 6 in use, and the window at 96 and at 144 dots per inch, where
everything must be 1.5 times as large and no text clipped."""

import xml.etree.ElementTree as ET

from harness import check, check_equal, image_mean, wine_test
from test_main_window import FORM, IDS, close, named_rows, start

VERSION = "2.01"
POSITION = "[System]\nLeft=200\nTop=150\nBaud Rate=4800\nCom Port=1\n"
OUTER_96 = (428, 261)
# Each control's (left, top, width, height) in its parent at 96 dots per inch,
# as the program placed them before it carried a manifest.
LAYOUT_96 = {
    "PageControl1": (0, 0, 420, 200), "Panel1": (0, 200, 420, 34),
    "TabSheet1": (4, 22, 412, 174), "TabSheet2": (4, 22, 412, 174), "TabSheet3": (4, 22, 412, 174),
    "Panel3": (0, 0, 412, 174), "Memo1": (0, 0, 412, 158), "Edit1": (9, 34, 395, 20),
    "Label1": (13, 63, 21, 13), "Label2": (203, 63, 21, 13), "Label3": (43, 91, 316, 52),
    "Label5": (53, 63, 51, 13), "cBaud": (108, 59, 70, 21), "Label6": (61, 39, 43, 13), "cPort": (108, 34, 200, 21),
    "bStart": (136, 5, 75, 25), "bStop": (220, 5, 75, 25),
    # Added since: the status line under the log, which gives up its height.
    "LineStatus": (0, 158, 412, 16),
    # The shallow alarm's and the unit's rows, below the port and the baud rate.
    "Label7": (39, 88, 65, 13), "cAlarm": (108, 84, 51, 21), "Label8": (165, 88, 198, 13),
    "Label9": (80, 113, 24, 13), "cUnits": (108, 109, 51, 21), "Label10": (165, 113, 149, 13),
    # The offset right of the baud rate, and the record folder's row below the units.
    "Label11": (204, 63, 58, 13), "cOffset": (266, 59, 51, 21), "Label12": (323, 63, 44, 13),
    "Label13": (40, 138, 64, 13), "cRecord": (108, 134, 296, 21),
}
# Places that scale exactly; the rest follow alignment, anchors or their text.
FIXED = ("cPort", "cBaud", "cAlarm", "cUnits", "cOffset", "cRecord", "bStart", "bStop")
# Drop-down lists, whose height Windows sets from their font: it scales as
# the font does, not as the stored place.
COMBOS = ("cPort", "cBaud", "cUnits", "cRecord")
LABELS = ("Label1", "Label2", "Label5", "Label6")
# Font and character height at 96 dots per inch of the controls with text.
FONTS = {"Edit1": ("Arial", 9), "Memo1": ("Microsoft Sans Serif", 9)}
DEFAULT_FONT = ("MS Sans Serif", 11)

MANIFEST_NS = {"asm1": "urn:schemas-microsoft-com:asm.v1", "asm3": "urn:schemas-microsoft-com:asm.v3",
               "compat": "urn:schemas-microsoft-com:compatibility.v1",
               "ws": "http://schemas.microsoft.com/SMI/2005/WindowsSettings"}
SUPPORTED_OS = {  # Vista, 7, 8, 8.1, 10 and 11
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}


def muldiv(value, dpi):
    """Win32's MulDiv(value, dpi, 96) for non-negative values: halves round up."""
    return (value * dpi + 48) // 96


def controls(case):
    """name -> (place in the parent, client size) of every control."""
    return {name: (tuple(int(v) for v in row["pos"].split(",")), tuple(int(v) for v in row["client"].split(",")))
            for name, row in named_rows(case).items()}


def text_extent(case, font, height, text, wrap=0):
    """(width, height, line height) of a text in a font, as DrawText measures it."""
    return tuple(int(v) for v in case.probe("text-extent", font, height, wrap, text)[0].split())


def open_window(case, dpi):
    if dpi != 96:
        case.set_density(dpi)
    program = start(case, POSITION)
    case.wait_main_window()
    case.caption(FORM)  # up and painted once it answers
    return program, case.info(FORM)


@wine_test()
def test_version_icon_and_manifest_read_back(case):
    case.install(kelapi=False)
    values = dict(line.partition(" ")[::2] for line in case.probe("resources", case.windows_path(
        case.folder / "Bathyra.exe")))
    check_equal((values.get("FileVersion"), values.get("ProductVersion"), values.get("ProductName")),
                (VERSION, VERSION, "Bathyra"), "FileVersion, ProductVersion, ProductName")
    check_equal(values.get("Fixed"), "2.1.0.0", "binary file version")
    check(values.get("FileDescription"), "no FileDescription")
    sizes = {int(v) for v in values.get("icon", "").split()}
    check({16, 24, 32, 48, 256} <= sizes, f"icon sizes {sorted(sizes)}")

    manifest = ET.fromstring(values["manifest"].replace("\\n", "\n").replace("\\r", "\r").encode())
    controls6 = [a.attrib for a in manifest.iterfind(".//asm1:dependentAssembly/asm1:assemblyIdentity", MANIFEST_NS)]
    check_equal([(a["name"], a["version"]) for a in controls6], [("Microsoft.Windows.Common-Controls", "6.0.0.0")],
                "dependent assemblies")
    systems = {e.attrib["Id"] for e in manifest.iterfind(".//compat:supportedOS", MANIFEST_NS)}
    check_equal(systems, SUPPORTED_OS, "supportedOS entries")
    check_equal([e.text for e in manifest.iterfind(".//ws:dpiAware", MANIFEST_NS)], ["true"], "dpiAware")
    # An execution level would switch off the file virtualisation that keeps
    # the settings of a copy under Program Files.
    levels = [e.tag for e in manifest.iter() if e.tag.endswith(("}trustInfo", "}requestedExecutionLevel"))]
    check_equal(levels, [], "execution level elements")


@wine_test()
def test_themed_common_controls_in_use(case):
    program, _ = open_window(case, 96)
    modules = [line.split("\t")[0].lower() for line in case.probe("modules", FORM)]
    comctl = [m for m in modules if m.endswith("\\comctl32.dll")]
    check(len(comctl) == 1 and "\\winsxs\\" in comctl[0] and "common-controls" in comctl[0]
          and "_6.0." in comctl[0], f"common controls loaded: {comctl}")
    check(any(m.endswith("\\uxtheme.dll") for m in modules), "the theme library is not loaded")
    close(case, program)


@wine_test()
def test_layout_at_96_dpi_is_unchanged(case):
    program, info = open_window(case, 96)
    rect = info["rect"]
    check_equal(rect, (200, 150, 200 + OUTER_96[0], 150 + OUTER_96[1]), "window rectangle")
    found = controls(case)
    check_equal({name: place for name, (place, _) in found.items()}, LAYOUT_96, "controls' places")
    check_text_fits(case, found, 96)
    shot = case.screenshot("96dpi", rect)
    check(image_mean(shot) > 0.25, f"the window looks undrawn in {shot}")
    case.probe("select-tab", FORM, IDS["PageControl1"], 1)
    case.screenshot("96dpi-config", rect)
    close(case, program)


def check_text_fits(case, found, dpi):
    """Every text at the scaled font fits its control."""
    def font(name):
        face, height = FONTS.get(name, DEFAULT_FONT)
        return face, muldiv(height, dpi)

    texts = {name: case.control_text(FORM, IDS[name]) for name in (*LABELS, "bStart", "bStop", "Label3")}
    for name in LABELS:
        width, height, _ = text_extent(case, *font(name), texts[name])
        check(found[name][1] >= (width, height), f"{name} {found[name][1]} clips its text of {width} x {height}")
    width, height, _ = text_extent(case, *font("Label3"), texts["Label3"], wrap=found["Label3"][1][0])
    check(height <= found["Label3"][1][1], f"Label3's wrapped text is {height} high in {found['Label3'][1]}")
    for name in ("bStart", "bStop"):
        width, height, _ = text_extent(case, *font(name), texts[name])
        client = found[name][1]
        check(client[0] >= width + 8 and client[1] >= height + 4, f"{name} {client} is tight for {width} x {height}")
    for name in ("Edit1", "cPort", "cBaud", "cUnits", "Memo1"):
        _, _, line = text_extent(case, *font(name), "0")
        check(found[name][1][1] >= line, f"{name}'s client {found[name][1]} is lower than a line of {line}")


@wine_test()
def test_layout_at_144_dpi_is_scaled_and_unclipped(case):
    dpi = 144
    program, info = open_window(case, dpi)
    rect = info["rect"]
    # The settings file's position is in screen pixels and stays as it is.
    check_equal(rect, (200, 150, 200 + muldiv(OUTER_96[0], dpi), 150 + muldiv(OUTER_96[1], dpi)),
                "window rectangle")
    found = controls(case)
    for name in FIXED:
        scaled = tuple(muldiv(v, dpi) for v in LAYOUT_96[name])
        if name in COMBOS:
            # In its row still: no lower than a line of its text (see
            # check_text_fits), no higher than the row's scaled field.
            height = found[name][0][3]
            check(height <= scaled[3], f"{name} at {dpi} dpi is {height} high, more than its row's {scaled[3]}")
            scaled = scaled[:3] + (height,)
        check_equal(found[name][0], scaled, f"{name} at {dpi} dpi")
    for name in ("Label1", "Label2", "Edit1"):
        check_equal(found[name][0][:2], tuple(muldiv(v, dpi) for v in LAYOUT_96[name][:2]), f"{name}'s position")
    # The Config labels keep the gap to their edits that they have at 96 dpi,
    # scaled, however wide the scaled font makes their texts.
    for name, edit in (("Label6", "cPort"), ("Label5", "cBaud")):
        left, top, width, _ = found[name][0]
        check_equal((top, left + width), (muldiv(LAYOUT_96[name][1], dpi),
                                          muldiv(LAYOUT_96[name][0] + LAYOUT_96[name][2], dpi)),
                    f"{name}'s top and right edge")
        check_equal(found[edit][0][0] - (left + width), muldiv(4, dpi), f"gap between {name} and {edit}")
    # The wrapped description may grow in height to its text, never shrink.
    label3 = tuple(muldiv(v, dpi) for v in LAYOUT_96["Label3"])
    check(found["Label3"][0][:3] == label3[:3] and found["Label3"][0][3] >= label3[3],
          f"Label3 at {found['Label3'][0]}, scaled {label3}")
    client = tuple(int(v) for v in info["client"].split())
    check_equal(found["Panel1"][0], (0, client[1] - muldiv(34, dpi), client[0], muldiv(34, dpi)), "Panel1")
    check_equal(found["PageControl1"][0], (0, 0, client[0], client[1] - muldiv(34, dpi)), "PageControl1")
    panel3 = found["Panel3"][0]
    check_equal(panel3[2] - found["Edit1"][0][0] - found["Edit1"][0][2], muldiv(8, dpi), "Edit1's gap on the right")
    check_text_fits(case, found, dpi)
    case.screenshot(f"{dpi}dpi-main", rect)
    case.probe("select-tab", FORM, IDS["PageControl1"], 1)
    shot = case.screenshot(f"{dpi}dpi-config", rect)
    check(image_mean(shot) > 0.25, f"the window looks undrawn in {shot}")
    close(case, program)
