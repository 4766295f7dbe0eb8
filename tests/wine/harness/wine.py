"""The Wine prefix inside the build folder, its loader and its wineserver."""

from __future__ import annotations

import contextlib
import os
import shutil
import signal
import subprocess
import time
from pathlib import Path

from .core import _end_process, COM_PORTS, HarnessError, log, PREFIX_SCHEMA, run_collected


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

    def revive_server(self):
        """Starts the persistent server again if it has died. Wine 8.0's has
        been seen to crash once in a whole suite; every later test then ran
        on a server that Wine started in its place and that the serial lines
        did not know, and failed. A test that starts afresh gets a server of
        its own again."""
        if self.server is None or self.server.poll() is None:
            return
        log(f"the wineserver had ended (exit status {self.server.returncode}); it is started again")
        self.kill_server()
        self.start_server()
