"""Runs the cross-built Windows programs under Wine on a private X display.

One Session per run owns the X server, the Wine prefix (kept in the build
folder and reused) and that prefix's wineserver; one Case per test owns a
fresh temporary folder with copies of the programs, the programs started from
it and its virtual serial lines. Everything is released on every path; only
the artefacts folder stays.

Tests register with @wine_test and take their Case as the one argument.
Standard library only.
"""

from __future__ import annotations

import contextlib
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import traceback
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "sounder"))
import sounder  # noqa: E402  (the pseudo-terminal's read and write)

COM_PORTS = range(1, 10)
PREFIX_SCHEMA = "1"
SCREEN = (1280, 1024)


class TestFailure(AssertionError):
    pass


class TestTimeout(Exception):
    pass


class TestSkipped(Exception):
    """A test that makes no sense for this build; its reason is printed."""


def skip_unless(condition, reason):
    if not condition:
        raise TestSkipped(reason)


class HarnessError(RuntimeError):
    """The environment, not the program under test, is at fault."""


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise TestFailure(f"{what}: expected {expected!r}, got {actual!r}")


def poll(predicate, timeout, what, interval=0.05):
    """Returns the first truthy value of predicate(); fails after timeout s."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TestFailure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def unescape(text):
    """Undoes uiprobe's escaping of backslash, CR, LF and TAB."""
    table = {"\\": "\\", "r": "\r", "n": "\n", "t": "\t"}
    return re.sub(r"\\(.)", lambda m: table.get(m.group(1), m.group(0)), text)


# ---- build products -------------------------------------------------------

@dataclass
class Build:
    root: Path

    @property
    def bathyra(self):
        return self.root / "app" / "Bathyra.exe"

    @property
    def kelapi(self):
        return self.root / "tools" / "kelapi" / "kelapi.dll"

    @property
    def kelapi_without_setdepth(self):
        return self.root / "tools" / "kelapi" / "kelapi_without_setdepth.dll"

    @property
    def kelhost(self):
        return self.root / "tools" / "kelhost" / "kelhost.exe"

    @property
    def commprobe(self):
        return self.root / "tools" / "commprobe" / "commprobe.exe"

    @property
    def uiprobe(self):
        return self.root / "tools" / "uiprobe" / "uiprobe.exe"

    def need(self, path):
        if not path.is_file():
            raise TestFailure(f"missing build product {path}")
        return path

    @property
    def arch(self):
        """"win32" or "win64", read from the machine field of the built program."""
        return pe_arch(self.need(self.uiprobe))


PE_MACHINES = {0x014C: "win32", 0x8664: "win64"}


def pe_arch(path):
    """The Wine architecture a Windows executable needs, from its PE header."""
    data = Path(path).read_bytes()[:4096]
    offset = int.from_bytes(data[0x3C:0x40], "little")
    if data[:2] != b"MZ" or data[offset:offset + 4] != b"PE\0\0":
        raise HarnessError(f"{path} is not a Windows executable")
    machine = int.from_bytes(data[offset + 4:offset + 6], "little")
    if machine not in PE_MACHINES:
        raise HarnessError(f"{path} is built for machine 0x{machine:04x}, which no Wine here runs")
    return PE_MACHINES[machine]


def find_build_dir(arg=None):
    value = arg or os.environ.get("BATHYRA_WINE_BUILD")
    if not value:
        raise HarnessError("no cross build folder: pass --build or set BATHYRA_WINE_BUILD")
    root = Path(value).resolve()
    if not (root / "CMakeCache.txt").is_file():
        raise HarnessError(f"{root} is not a configured build folder")
    return root


def control_ids():
    """The dialog IDs the program gives its controls, read from its own header."""
    header = Path(__file__).resolve().parents[2] / "app" / "ControlIds.h"
    text = re.sub(r"//[^\n]*", "", header.read_text())
    body = re.search(r"enum\s+ControlId[^{]*\{(.*?)\}", text, re.S).group(1)
    ids, value = {}, -1
    for item in filter(None, (i.strip() for i in body.split(","))):
        name, _, explicit = (part.strip() for part in item.partition("="))
        value = int(explicit, 0) if explicit else value + 1
        ids[name.removeprefix("id")] = value
    return ids


# ---- X display --------------------------------------------------------------

class Display:
    """Xvfb on a free display number, or the caller's display."""

    def __init__(self, log_path):
        self.log_path = log_path
        self.name = None
        self.proc = None

    def start(self):
        if os.environ.get("BATHYRA_USE_DISPLAY") == "1":
            self.name = os.environ.get("DISPLAY")
            if not self.name:
                raise HarnessError("BATHYRA_USE_DISPLAY=1 but DISPLAY is unset")
            return
        read_end, write_end = os.pipe()
        try:
            with open(self.log_path, "ab") as log:
                self.proc = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                     "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                    start_new_session=True)
            os.close(write_end)
            write_end = -1
            text = b""
            deadline = time.monotonic() + 20
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise HarnessError(f"Xvfb did not start; see {self.log_path}")
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    chunk = os.read(read_end, 64)
                    if not chunk:
                        raise HarnessError(f"Xvfb closed its display pipe; see {self.log_path}")
                    text += chunk
            self.name = ":" + text.decode().strip()
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def stop(self):
        if self.proc is None:
            return
        _end_process(self.proc, signal.SIGTERM, 5)
        self.proc = None


def run_collected(args, env, timeout):
    """Runs a command to its end; None when it overran and was killed.

    Output goes through files, not pipes: a Wine program that boots the
    prefix's services hands them its standard handles, and a pipe would stay
    open until they exit."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                start_new_session=True)
        try:
            code = proc.wait(timeout)
        except subprocess.TimeoutExpired:
            _end_process(proc, signal.SIGKILL, 5)
            return None
        except BaseException:
            _end_process(proc, signal.SIGKILL, 5)
            raise
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(args, code, out.read(), err.read())


def _end_process(proc, first_signal, grace):
    """Ends one child we started, by its id; SIGKILL if it ignores the first signal."""
    if proc.poll() is not None:
        return
    with contextlib.suppress(ProcessLookupError):
        proc.send_signal(first_signal)
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError):
            proc.kill()
        proc.wait(5)


# ---- Wine prefix and server ---------------------------------------------------

# Debian's loaders, called directly: /usr/bin/wine picks the 32-bit one
# whenever its file exists, even where the kernel cannot execute it.
LOADERS = {"win32": "/usr/lib/wine/wine", "win64": "/usr/lib/wine/wine64"}
SERVERS = ["/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver32"]


def wine_tools(arch):
    """(loader, server) for a Wine architecture; nothing of the other one."""
    loader = LOADERS[arch]
    if not os.access(loader, os.X_OK):
        raise HarnessError(f"{loader} is missing: the {arch} build cannot run")
    servers = SERVERS if arch == "win32" else SERVERS[:1]
    server = next((s for s in servers if os.access(s, os.X_OK)), None)
    if server is None:
        raise HarnessError(f"no wineserver for {arch} among {', '.join(servers)}")
    return loader, server


class Wine:
    """The prefix inside the build folder and its wineserver."""

    def __init__(self, prefix, display, log_dir, arch):
        self.prefix = prefix
        self.arch = arch
        self.loader, self.server_binary = wine_tools(arch)
        self.ports_dir = prefix / "bathyra-ports"
        self.unplugged = self.ports_dir / "unplugged"
        self.log_dir = log_dir
        self.server = None
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("WINE")}
        self.env.update(
            WINEPREFIX=str(prefix), WINEARCH=arch, WINEDEBUG="-all", DISPLAY=display,
            WINELOADER=self.loader, WINESERVER=self.server_binary,
            # No Mono/Gecko install prompts and no desktop menu entries.
            WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")

    def command(self, *args):
        """A Windows program (or a builtin such as reg) run by this prefix's loader."""
        return [self.loader, *map(str, args)]

    def run(self, args, timeout=60, check_rc=True):
        done = run_collected(args, self.env, timeout)
        if done is None:
            raise HarnessError(f"{' '.join(map(str, args))} took more than {timeout} s")
        if check_rc and done.returncode != 0:
            raise HarnessError(f"{' '.join(map(str, args))} failed ({done.returncode}): "
                               f"{done.stderr.decode(errors='replace').strip()[-500:]}")
        return done

    DENSITY_KEY = r"HKCU\Control Panel\Desktop"

    def set_density(self, dpi):
        """The display density that DPI-aware programs started from now on see;
        None for the default, 96."""
        if dpi is None:
            self.run(self.command("reg", "delete", self.DENSITY_KEY, "/v", "LogPixels", "/f"), check_rc=False)
        else:
            self.run(self.command("reg", "add", self.DENSITY_KEY, "/v", "LogPixels", "/t", "REG_DWORD",
                                  "/d", dpi, "/f"))

    def kill_server(self):
        """Ends this prefix's wineserver and every Wine process of the prefix."""
        self.run([self.server_binary, "-k"], timeout=30, check_rc=False)
        self.run([self.server_binary, "-w"], timeout=60, check_rc=False)

    def prepare(self):
        marker = self.prefix / "bathyra-prefix.ok"
        if not (marker.is_file() and marker.read_text().strip() == PREFIX_SCHEMA):
            if self.prefix.exists():
                shutil.rmtree(self.prefix)  # left half-made by an interrupted run
            started = time.monotonic()
            self.run(self.command("wineboot", "-i"), timeout=300)
            self.kill_server()
            log(f"created Wine prefix {self.prefix} in {time.monotonic() - started:.1f} s")
        self._install_fonts()
        self._make_port_links()
        if not self._settings_present():
            self._import_settings()
            self.kill_server()
            if not self._settings_present():
                raise HarnessError(f"registry settings did not persist in {self.prefix}")
        marker.write_text(PREFIX_SCHEMA + "\n")

    def _install_fonts(self):
        # Wine does not find its own Marlett otherwise: caption buttons turn into letters.
        fonts = self.prefix / "drive_c" / "windows" / "Fonts"
        fonts.mkdir(parents=True, exist_ok=True)
        for font in Path("/usr/share/wine/fonts").glob("*"):
            target = fonts / font.name
            if not target.exists():
                shutil.copy2(font, target)

    def port_link(self, number):
        return self.ports_dir / f"com{number}"

    def _make_port_links(self):
        self.unplugged.mkdir(parents=True, exist_ok=True)
        for n in COM_PORTS:
            self.point_port(n, self.unplugged)

    def point_port(self, number, target):
        """Repoints COMn; Wine follows the link at every open."""
        link = self.port_link(number)
        temp = link.with_name(link.name + ".new")
        with contextlib.suppress(FileNotFoundError):
            temp.unlink()
        os.symlink(target, temp)
        os.replace(temp, link)

    def _expected_settings(self):
        ports = [f'"COM{n}"="{self.port_link(n)}"' for n in COM_PORTS]
        return {
            "system.reg": ["[Software\\\\Wine\\\\Ports]"] + [p.replace("\\", "\\\\") for p in ports],
            "user.reg": ["[Software\\\\Wine\\\\X11 Driver]", '"Managed"="N"',
                         "[Software\\\\Wine\\\\WineDbg]", '"ShowCrashDialog"=dword:00000000'],
        }

    def _settings_present(self):
        for name, lines in self._expected_settings().items():
            path = self.prefix / name
            if not path.is_file():
                return False
            text = path.read_text(errors="replace")
            if not all(line in text for line in lines):
                return False
        return True

    def _import_settings(self):
        # Every COM1 to COM9 is mapped, so Wine maps no host /dev/ttyS* of its own;
        # unused ports point at a directory and fail to open like a busy port.
        lines = ["REGEDIT4", "", "[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]"]
        lines += [f'"COM{n}"="{self.port_link(n)}"' for n in COM_PORTS]
        lines += ["", "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]", '"Managed"="N"',
                  "", "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]", '"ShowCrashDialog"=dword:00000000', ""]
        reg = self.log_dir / "bathyra-settings.reg"
        reg.write_text("\r\n".join(lines))
        self.run(self.command("regedit", "/S", reg), timeout=120)

    def _server_sockets(self):
        # Debian's Wine keeps the server folder in a random /tmp/wine-XXXXXX,
        # named in the prefix's "wineserver" file; upstream uses /tmp/.wine-<uid>.
        st = os.stat(self.prefix)
        name = f"server-{st.st_dev:x}-{st.st_ino:x}"
        bases = [Path(f"/tmp/.wine-{os.getuid()}")]
        with contextlib.suppress(OSError):
            folder = (self.prefix / "wineserver").read_text().strip()
            bases += [Path(os.environ.get("TMPDIR", "/tmp")) / folder, Path("/tmp") / folder]
        return [base / name / "socket" for base in bases]

    def start_server(self):
        """A persistent server: Debian's default lets it exit, and the services
        reboot, whenever no Wine program runs, which costs seconds per test."""
        log_file = open(self.log_dir / "wineserver.log", "ab")
        with log_file:
            self.server = subprocess.Popen([self.server_binary, "-f", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                                           stdout=log_file, stderr=log_file, start_new_session=True)
        deadline = time.monotonic() + 15
        while not any(socket.exists() for socket in self._server_sockets()):
            if self.server.poll() is not None:
                raise HarnessError(f"wineserver exited at once; see {self.log_dir / 'wineserver.log'}")
            if time.monotonic() > deadline:
                raise HarnessError("wineserver did not create its socket")
            time.sleep(0.05)

    def stop_server(self):
        self.kill_server()
        if self.server is not None:
            _end_process(self.server, signal.SIGTERM, 10)
            self.server = None

    def server_pid(self):
        return self.server.pid if self.server is not None and self.server.poll() is None else None


# ---- programs under test ------------------------------------------------------

class Program:
    """One Windows program started with wine; its Unix pid is the process itself."""

    def __init__(self, name, proc, out_path, err_path):
        self.name = name
        self.proc = proc
        self.out_path = out_path
        self.err_path = err_path

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"{self.name} did not exit within {timeout:g} s") from None

    def stdout(self):
        return self.out_path.read_text(errors="replace")

    def stderr(self):
        return self.err_path.read_text(errors="replace")

    def kill(self):
        _end_process(self.proc, signal.SIGKILL, 5)


@dataclass
class MessageBox:
    caption: str
    texts: list
    icon: str
    buttons: list
    pressed: bool

    @property
    def text(self):
        return "\n".join(self.texts)


@dataclass
class HostCall:
    """One line of the stand-in kelapi.dll's log:
    <microseconds> <operation>[ <argument>] -> <result>[ <detail>]"""
    time_us: int
    name: str
    args: list
    result: str = ""
    detail: str = ""

    @staticmethod
    def parse(line):
        call, _, outcome = line.partition(" -> ")
        words = call.split()
        if len(words) < 2 or not words[0].isdigit():
            raise TestFailure(f"unreadable kelapi.log line {line!r}")
        result, _, detail = outcome.partition(" ")
        return HostCall(int(words[0]), words[1], words[2:], result, detail)

    def short(self):
        return " ".join([self.name] + self.args)


# ---- virtual serial lines -------------------------------------------------------

class SerialLine:
    """A pseudo-terminal standing in for a serial cable on COMn: the program
    opens the slave through the port link, the test works the master."""

    def __init__(self, wine, number):
        self.wine = wine
        self.number = number
        self.master, self.slave = pty.openpty()
        self.path = os.ttyname(self.slave)
        wine.point_port(number, self.path)

    def is_open(self):
        """Whether a Wine program holds the port open: wineserver keeps the
        device's descriptor for as long as a handle to it exists."""
        pid = self.wine.server_pid()
        if pid is None:
            return False
        with contextlib.suppress(OSError):
            for fd in Path(f"/proc/{pid}/fd").iterdir():
                with contextlib.suppress(OSError):
                    if os.readlink(fd) == self.path:
                        return True
        return False

    def wait_open(self, timeout=10):
        poll(self.is_open, timeout, f"COM{self.number} to be opened")

    def wait_closed(self, timeout=10):
        poll(lambda: not self.is_open(), timeout, f"COM{self.number} to be closed")

    def _configured(self):
        return not (termios.tcgetattr(self.slave)[3] & termios.ICANON)

    def wait_ready(self, timeout=10):
        """Open and configured: Wine's SetCommState switches the line out of
        canonical mode; bytes written before that would pass the line discipline."""
        self.wait_open(timeout)
        poll(self._configured, timeout, f"COM{self.number} to be configured by SetCommState")

    def speed(self):
        ispeed = termios.tcgetattr(self.slave)[4]
        for name in dir(termios):
            if re.fullmatch(r"B\d+", name) and getattr(termios, name) == ispeed:
                return int(name[1:])
        return None

    def write(self, data, timeout=10):
        try:
            sounder.write_all(self.master, bytes(data), timeout)
        except TimeoutError as e:
            raise TestFailure(f"COM{self.number}: the line did not take the bytes: {e}") from None

    def read(self, count, timeout=10):
        """Bytes the program sent on the line."""
        return sounder.read_up_to(self.master, count, timeout)

    def unplug(self):
        """Pulls the cable: both ends closed while the program may hold the port."""
        for fd in (self.master, self.slave):
            if fd >= 0:
                with contextlib.suppress(OSError):
                    os.close(fd)
        self.master = self.slave = -1

    def close(self):
        self.wine.point_port(self.number, self.wine.unplugged)
        self.unplug()


# ---- one test case ----------------------------------------------------------------

class Case:
    def __init__(self, session, name):
        self.session = session
        self.name = name
        self.build = session.build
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

    def probe(self, *args, timeout=30, allowed=(0,)):
        """Runs uiprobe; returns its output lines, or raises unless its exit code is allowed."""
        uiprobe = self.build.need(self.build.uiprobe)
        done = run_collected(self.session.wine.command(uiprobe, *args), self.session.wine.env, timeout)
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

    def mouse_click(self, x, y, button=1):
        """A real click at screen coordinates, through the X server."""
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)],
                       env={**os.environ, "DISPLAY": self.session.display.name}, check=True,
                       capture_output=True, timeout=30)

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


# ---- the session -----------------------------------------------------------------

class Session:
    def __init__(self, build_dir, artefacts):
        self.build = Build(Path(build_dir))
        self.artefacts = Path(artefacts).resolve()
        self.state_dir = self.build.root / "wine-tests"
        self.display = None
        self.wine = None
        self._lock = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.state_dir.mkdir(parents=True, exist_ok=True)
        self._lock = open(self.state_dir / "lock", "w")
        try:
            fcntl.flock(self._lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            raise HarnessError(f"another test run uses {self.build.root}") from None
        started = time.monotonic()
        self.display = Display(self.state_dir / "xvfb.log")
        self.display.start()
        self.wine = Wine(self.build.root / "wine-prefix", self.display.name, self.state_dir, self.build.arch)
        self.wine.kill_server()  # left behind by an interrupted run
        self.wine.prepare()
        self.wine.start_server()
        self.wine.set_density(None)  # left behind by an interrupted run
        # Boots the prefix's services now, not inside the first test.
        self.wine.run(self.wine.command(self.build.uiprobe, "count", "-"), timeout=120)
        log(f"Wine ({self.wine.arch}, {self.wine.loader}) ready on display {self.display.name} in {time.monotonic() - started:.1f} s")

    def stop(self):
        for step in (self._stop_wine, self._stop_display, self._unlock):
            try:
                step()
            except Exception as e:  # keep going: the other resources still need releasing
                log(f"cleanup: {e}")

    def _stop_wine(self):
        if self.wine is not None:
            for n in COM_PORTS:
                with contextlib.suppress(OSError):
                    self.wine.point_port(n, self.wine.unplugged)
            self.wine.stop_server()
            self.wine = None

    def _stop_display(self):
        if self.display is not None:
            self.display.stop()
            self.display = None

    def _unlock(self):
        if self._lock is not None:
            self._lock.close()
            self._lock = None


def log(message):
    print(f"# {message}", file=sys.stderr, flush=True)


# ---- the test framework ---------------------------------------------------------------

@dataclass
class Registered:
    name: str
    fn: object
    timeout: float


TESTS = []


def wine_test(timeout=60):
    def register(fn):
        name = fn.__name__.removeprefix("test_")
        if any(t.name == name for t in TESTS):
            raise ValueError(f"two tests named {name}")
        TESTS.append(Registered(name, fn, timeout))
        return fn
    return register


@contextlib.contextmanager
def _deadline(seconds):
    def expired(signum, frame):
        raise TestTimeout(f"timed out after {seconds:g} s")
    previous = signal.signal(signal.SIGALRM, expired)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def _reason(error):
    if isinstance(error, (TestFailure, TestTimeout)):
        text = str(error)
    else:
        frame = traceback.extract_tb(error.__traceback__)[-1]
        text = f"{type(error).__name__}: {error} ({Path(frame.filename).name}:{frame.lineno})"
    return " ".join(text.split())


def run_tests(session, tests):
    """Runs each test in its own Case; prints PASS/FAIL lines and the summary.
    Returns the number of failures."""
    passed = failed = skipped = 0
    for test in tests:
        started = time.monotonic()
        case = Case(session, test.name)
        error = None
        try:
            with _deadline(test.timeout):
                test.fn(case)
        except (KeyboardInterrupt, SystemExit):
            case.close()
            raise
        except TestSkipped as e:
            case.close()
            skipped += 1
            print(f"SKIP {test.name}: {e}", flush=True)
            continue
        except Exception as e:
            error = e
        if error is not None:
            with contextlib.suppress(Exception):
                case.screenshot("failure")
            with contextlib.suppress(Exception):
                case.keep_files()
        problems = case.close()
        if error is None and problems:
            error = TestFailure("; ".join(problems))
        if error is None:
            passed += 1
            print(f"PASS {test.name}", flush=True)
        else:
            failed += 1
            print(f"FAIL {test.name}: {_reason(error)}", flush=True)
        log(f"{test.name}: {time.monotonic() - started:.1f} s")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""), flush=True)
    return failed


def install_signal_exits():
    """SIGTERM and SIGHUP unwind like Ctrl-C, so every cleanup block runs."""
    def leave(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGHUP, leave)
