"""Bathyra under Wine with the stand-in Kelmap host beside it and the sounder
simulator on COM1, worked through uiprobe as a user would: the demo and the
road benchmark share it."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "sounder"))
import harness  # noqa: E402
import sounder  # noqa: E402

FORM = "TForm1"
HOST = "KelmapStandIn"
IDS = harness.control_ids()
PORT = 1
MAIN_PAGE, CONFIG_PAGE, RAW_DATA_PAGE = 0, 1, 2


class Road:
    """One case of the session with the simulator's line mapped to COM1."""

    def __init__(self, session, name):
        self.session = session
        self.case = harness.Case(session, name)
        self.line = None
        self.host = self.bathyra = None
        try:
            self.line = sounder.Sounder()
            session.wine.point_port(PORT, self.line.path)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.session.wine.point_port(PORT, self.session.wine.unplugged)
        if self.line is not None:
            self.line.close()
        self.case.close()

    def start_programs(self, settings=None):
        """Starts the host, then Bathyra (with a copy of settings as its
        settings file, when given), and puts the host where Bathyra, which
        stays on top, does not hide it."""
        self.case.install(kelhost=True)
        if settings is not None and Path(settings).is_file():
            (self.case.folder / "Bathyra.ini").write_bytes(Path(settings).read_bytes())
        self.host = self.case.start("kelhost.exe")
        self.case.wait_window(HOST)
        self.bathyra = self.case.start("Bathyra.exe")
        self.case.wait_window(FORM)
        _, top, right, _ = self.case.rect(FORM)
        self.case.probe("move", HOST, right + 20, max(top, 0))

    def select_page(self, page):
        self.case.probe("select-tab", FORM, IDS["PageControl1"], page)

    def press_start(self, baud):
        """Fills in the Config page, presses Start and waits for the port to open."""
        self.select_page(CONFIG_PAGE)
        self.case.probe("set-text", FORM, IDS["cPort"], PORT)
        self.case.probe("set-text", FORM, IDS["cBaud"], baud)
        self.case.probe("click", FORM, IDS["bStart"])
        harness.poll(self.line.reader_present, 20, f"Bathyra to open COM{PORT} after Start")

    def press_stop(self):
        self.case.probe("click", FORM, IDS["bStop"])
        harness.poll(lambda: not self.line.reader_present(), 30, f"Bathyra to close COM{PORT} after Stop")

    def close_programs(self):
        self.case.probe("close", FORM)
        self.bathyra.wait(30)
        self.case.probe("close", HOST, allowed=(0, 1))
        self.host.wait(20)

    def host_depths(self):
        """The depths Bathyra handed to kelSetDepth, in order."""
        return [float(call.args[0]) for call in self.case.host_calls() if call.name == "kelSetDepth" and call.args]

    def crop(self, cls):
        """The screen rectangle of a top-level window, clipped to the screen."""
        left, top, right, bottom = self.case.rect(cls)
        return max(left, 0), max(top, 0), min(right, harness.SCREEN[0]), min(bottom, harness.SCREEN[1])
