"""One test case: its folder, its programs, its serial lines."""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

from .core import check, HarnessError, log, TestFailure, unescape
from .programs import HostCall, MessageBox, Program
from .serial_lines import SerialLine


class Case:
    def __init__(self, session, name):
        self.session = session
        self.name = name
        self.build = session.build
        session.wine.revive_server()
        self.root = Path(tempfile.mkdtemp(prefix=f"bathyra-{name}-"))
        self.folder = self.root / "app"       # the program's own folder
        self.logs = self.root / "logs"        # also the working directory: not the program's folder
        self.folder.mkdir()
        self.logs.mkdir()
        self.programs = []
        self.lines = []
        self.density_set = False

    # files

    def install(self, bathyra=True, kelapi=True, kelhost=False, commprobe=False):
        chosen = [(bathyra, self.build.bathyra), (kelapi, self.build.kelapi),
                  (kelhost, self.build.kelhost), (commprobe, self.build.commprobe)]
        for wanted, path in chosen:
            if wanted:
                shutil.copy2(self.build.need(path), self.folder / path.name)

    def write_ini(self, text):
        (self.folder / "Bathyra.ini").write_bytes(text.replace("\r\n", "\n").replace("\n", "\r\n").encode("latin-1"))

    def read_ini(self):
        """[(section, [(key, value), ...]), ...] in file order, values verbatim."""
        path = self.folder / "Bathyra.ini"
        check(path.is_file(), f"{path.name} was not written beside the executable")
        sections = []
        for raw in path.read_bytes().decode("latin-1").splitlines():
            stripped = raw.strip()
            if not stripped or stripped.startswith(";"):
                continue
            if stripped.startswith("[") and stripped.endswith("]"):
                sections.append((stripped[1:-1], []))
            elif "=" in raw and sections:
                key, _, value = raw.partition("=")
                sections[-1][1].append((key.strip(), value))
            else:
                raise TestFailure(f"unexpected line {raw!r} in {path.name}")
        return sections

    def host_calls(self):
        path = self.folder / "kelapi.log"
        if not path.is_file():
            return []
        return [HostCall.parse(l) for l in path.read_text(errors="replace").splitlines() if l.strip()]

    # programs

    def start(self, exe_name, *args):
        exe = self.folder / exe_name
        check(exe.is_file(), f"{exe_name} is not installed in the case folder")
        index = len(self.programs)
        out_path = self.logs / f"{index}-{Path(exe_name).stem}.out"
        err_path = self.logs / f"{index}-{Path(exe_name).stem}.err"
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            proc = subprocess.Popen(self.session.wine.command(exe, *args), cwd=self.logs, env=self.session.wine.env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True)
        program = Program(exe_name, proc, out_path, err_path)
        self.programs.append(program)
        return program

    def windows_path(self, path):
        """A host path as Windows programs under Wine name it."""
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    def set_density(self, dpi):
        """Display density for the programs started after this; undone when the case closes."""
        self.density_set = True
        self.session.wine.set_density(dpi)
        self.session.uiprobe.stop()

    def probe(self, *args, timeout=30, allowed=(0,)):
        """Runs uiprobe; returns its output lines, or raises unless its exit code is allowed."""
        self.build.need(self.build.uiprobe)
        done = self.session.uiprobe.run(args, timeout)
        if done is not None and done.returncode == 1 and not done.stderr and 1 not in allowed:
            # uiprobe says why on every failure of its own; a silent exit 1 is
            # Wine failing to run it, seen rarely here.
            log(f"uiprobe {' '.join(map(str, args))} exited 1 without a word; run again")
            done = self.session.uiprobe.run(args, timeout)
        if done is None:
            raise TestFailure(f"uiprobe {' '.join(map(str, args))} hung for {timeout} s")
        if done.returncode not in allowed:
            raise TestFailure(f"uiprobe {' '.join(map(str, args))} exited {done.returncode}: "
                              f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode("utf-8", errors="replace").splitlines()

    def wait_window(self, cls, title="", timeout=20):
        lines = self.probe("wait-window", cls, title, int(timeout * 1000), allowed=(0, 1),
                           timeout=timeout + 15)
        check(lines, f"no visible {cls} window{' titled ' + repr(title) if title else ''} within {timeout:g} s")
        return lines[0]

    def wait_main_window(self, timeout=20):
        """Bathyra's main window once the texts of its start are up: the
        window shows before its message loop first runs dry, and only then
        are they put up, its title's version among them ("Bathyra" becomes
        "Bathyra 2.01"); wait-window then waits for the loop to come back."""
        return self.wait_window("TForm1", "Bathyra ", timeout)

    def caption(self, cls):
        return unescape(self.probe("caption", cls)[0])

    def control_text(self, cls, control_id):
        return unescape(self.probe("text", cls, control_id)[0])

    def text_limit(self, cls, control_id):
        """The most characters the edit control takes (EM_GETLIMITTEXT)."""
        return int(self.probe("limit-text", cls, control_id)[0])

    def rect(self, cls):
        return tuple(int(v) for v in self.probe("rect", cls)[0].split())

    def info(self, cls):
        """hwnd, pid, style, exstyle, topmost, visible, rect, client, caption of a top-level window."""
        fields = dict(line.partition(" ")[::2] for line in self.probe("info", cls))
        fields["caption"] = unescape(fields.get("caption", ""))
        fields["rect"] = tuple(int(v) for v in fields["rect"].split())
        fields["topmost"] = fields["topmost"] == "1"
        fields["visible"] = fields["visible"] == "1"
        return fields

    def count_windows(self, cls):
        return int(self.probe("count", cls)[0])

    def children(self, cls):
        rows = []
        for line in self.probe("children", cls):
            row = dict(f.split("=", 1) for f in line.split("\t"))
            row["text"] = unescape(row["text"])
            rows.append(row)
        return rows

    def message_box(self, timeout=15, press=True):
        """Waits for a message box, reads it and (by default) presses OK."""
        args = ["msgbox", int(timeout * 1000)] + ([] if press else ["keep"])
        lines = self.probe(*args, allowed=(0, 1), timeout=timeout + 15)
        check(lines, f"no message box within {timeout:g} s")
        box = MessageBox("", [], "none", [], False)
        for line in lines:
            key, _, value = line.partition(" ")
            if key == "caption":
                box.caption = unescape(value)
            elif key == "text":
                box.texts.append(unescape(value))
            elif key == "icon":
                box.icon = value
            elif key == "button":
                box.buttons.append(unescape(value.partition(" ")[2]))
            elif key == "pressed":
                box.pressed = True
        check(box.pressed or not press, f"message box {box.caption!r} could not be confirmed")
        return box

    # serial lines

    def serial_line(self, number):
        line = SerialLine(self.session.wine, number)
        self.lines.append(line)
        return line

    def port_to_directory(self, number):
        """Makes COMn fail to open, as a port held by another program does."""
        self.session.wine.point_port(number, self.session.wine.unplugged)

    # artefacts

    def screenshot(self, label, rect=None):
        """Saves the screen, or the given (left, top, right, bottom) part of it."""
        self.session.artefacts.mkdir(parents=True, exist_ok=True)
        path = self.session.artefacts / f"{self.name}-{label}.png"
        args = ["import", "-display", self.session.display.name, "-window", "root"]
        if rect:
            left, top, right, bottom = rect
            args += ["-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage"]
        subprocess.run(args + [str(path)], check=True, capture_output=True, timeout=30)
        print(f"ARTEFACT {path}", flush=True)
        return path

    def xdotool(self, *args):
        """Real input through the X server; returns xdotool's output."""
        return subprocess.run(["xdotool", *map(str, args)], env={**os.environ, "DISPLAY": self.session.display.name},
                              check=True, capture_output=True, timeout=30).stdout.decode()

    def move_pointer(self, x, y):
        """Moves the pointer to screen coordinates and returns once it is there."""
        here = dict(field.split("=", 1) for field in self.xdotool("getmouselocation", "--shell").split())
        # --sync waits for the pointer to leave where it was: over a Wine
        # window it waited out its own 15 s limit when already at the target.
        if (int(here["X"]), int(here["Y"])) != (x, y):
            self.xdotool("mousemove", "--sync", x, y)

    def mouse_click(self, x, y, button=1, repeat=1):
        """A real click (or repeat clicks 80 ms apart) at screen coordinates."""
        self.move_pointer(x, y)
        self.xdotool("click", "--repeat", repeat, "--delay", 80, button)

    def keep_files(self):
        """Copies the case's files (settings, call logs, program output) to the artefacts."""
        dest = self.session.artefacts / f"{self.name}-files"
        shutil.rmtree(dest, ignore_errors=True)
        shutil.copytree(self.root, dest, ignore=shutil.ignore_patterns("*.exe", "*.dll"))
        print(f"ARTEFACT {dest}", flush=True)

    # cleanup

    def close(self):
        problems = []
        for program in self.programs:
            if program.running():
                program.kill()
        if self.density_set:
            try:
                self.session.wine.set_density(None)
            except HarnessError as e:
                problems.append(f"display density: {e}")
        # A probe that outlived a test at another density has been seen to
        # move and size windows at that density's scale: each test has its own.
        self.session.uiprobe.stop()
        for line in self.lines:
            try:
                line.close()
            except OSError as e:
                problems.append(f"serial line: {e}")
        shutil.rmtree(self.root, ignore_errors=True)
        return problems


def image_mean(path):
    """Mean brightness 0..1 of an image, to tell a drawn window from an empty screen."""
    done = subprocess.run(["convert", str(path), "-colorspace", "gray", "-format", "%[fx:mean]", "info:"],
                          capture_output=True, check=True, timeout=30)
    return float(done.stdout.decode().strip())
