#!/usr/bin/env python3
"""The release command: run twice from fresh build folders it must give the
same archive byte for byte, holding Bathyra.exe and README.txt, with an
executable that imports only system libraries and carries no link time.

    python3 tests/release/test_release.py

Prints PASS/FAIL per test and, last, one line "N passed, N failed".
BATHYRA_BUILD_ROOT is passed on to scripts/release.sh. Standard library only.
"""

import hashlib
import os
import re
import subprocess
import sys
import tempfile
import traceback
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
ARCHIVE = "Bathyra-2.01-win32.zip"
# The system's own libraries; kelapi.dll is loaded at run time, not imported.
SYSTEM_LIBRARIES = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "advapi32.dll", "setupapi.dll",
                    "ws2_32.dll", "msvcrt.dll", "shell32.dll", "ole32.dll"}
RUN_TIMEOUT = 1800  # a cold build on a busy 2-core machine


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def release(dist):
    """Runs the release command into `dist`; returns the archive and the printed hash."""
    done = subprocess.run(["bash", str(ROOT / "scripts" / "release.sh")], env={**os.environ, "BATHYRA_DIST": str(dist)},
                          capture_output=True, text=True, timeout=RUN_TIMEOUT)
    check(done.returncode == 0, f"release.sh exited {done.returncode}: {done.stderr.strip()[-2000:]}")
    printed = re.search(r"^SHA-256 ([0-9a-f]{64})$", done.stdout, re.M)
    check(printed, f"release.sh printed no SHA-256: {done.stdout!r}")
    return Path(dist) / ARCHIVE, printed.group(1)


def test_release_is_reproducible(first, second):
    (archive, printed), (again, printed_again) = first, second
    data = archive.read_bytes()
    check(printed == hashlib.sha256(data).hexdigest(), "the printed SHA-256 is not the archive's")
    check(data == again.read_bytes(), f"two runs gave different archives ({printed} and {printed_again})")


def test_archive_holds_the_program_and_its_readme(first):
    with zipfile.ZipFile(first[0]) as zf:
        infos = zf.infolist()
        check([i.filename for i in infos] == ["Bathyra.exe", "README.txt"], f"entries {[i.filename for i in infos]}")
        check(all(i.date_time == (1980, 1, 1, 0, 0, 0) for i in infos), "entries carry real dates")
        readme = zf.read("README.txt").decode("ascii")
    check("\n" not in readme.replace("\r\n", ""), "README.txt has line ends other than CR LF")
    for needed in ("kelapi.dll", "Bathyra.ini", "VirtualStore", "Com Port", "Baud Rate", "2.01", "Extract All",
                   "Run anyway", "Documents", "below the sounder's transducer", "-777.00 m", "4800"):
        check(needed in readme, f"README.txt does not mention {needed}")


def objdump(archive, *options):
    """objdump's output for the archive's Bathyra.exe; no Wine is needed."""
    with tempfile.TemporaryDirectory() as folder, zipfile.ZipFile(archive) as zf:
        exe = Path(zf.extract("Bathyra.exe", folder))
        return subprocess.run(["i686-w64-mingw32-objdump", *options, str(exe)], capture_output=True, text=True,
                              check=True, timeout=120).stdout


def test_executable_imports_only_system_libraries(first):
    headers = objdump(first[0], "-p")
    check(re.search(r"file format pei-i386", headers), "the shipped executable is not a 32-bit program")
    imported = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    check(imported and imported <= SYSTEM_LIBRARIES, f"imports {sorted(imported)}")
    stamp = re.search(r"^Time/Date\s+(.*)$", headers, re.M)
    check(stamp and "1970" in stamp.group(1), f"link time in the header: {stamp and stamp.group(1)}")


# Resource types: icon, group icon, version information, manifest.
RESOURCE_TYPES = {3: "icon", 14: "group icon", 16: "version information", 24: "manifest"}


def rsrc_bytes(dump):
    """The bytes of an `objdump -s` section dump."""
    data = bytearray()
    for line in dump.splitlines():
        fields = re.match(r"^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})", line + " ")
        if fields:
            data += bytes.fromhex("".join(fields.group(1).split()))
    return bytes(data)


def test_executable_carries_its_resources(first):
    directory = objdump(first[0], "-p")
    # The type table's entries are the ones indented by three spaces.
    types = {int(t, 16) for t in re.findall(r"^[0-9a-f]{3}   Entry: ID: (0x[0-9a-f]+)", directory, re.M)}
    missing = [name for number, name in RESOURCE_TYPES.items() if number not in types]
    check(not missing, f"resources missing: {missing} (types {sorted(types)})")
    data = rsrc_bytes(objdump(first[0], "-s", "-j", ".rsrc"))
    for key, value in (("FileVersion", "2.01"), ("ProductVersion", "2.01")):
        check((key + "\0").encode("utf-16-le") in data and value.encode("utf-16-le") in data,
              f"version information lacks {key} {value}")
    manifest = re.search(rb"<assembly.*?</assembly>", data, re.S)
    check(manifest, "no application manifest")
    text = manifest.group(0).decode("utf-8")
    for needed in ('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', 'processorArchitecture="x86"',
                   "dpiAware"):
        check(needed in " ".join(text.split()), f"the manifest lacks {needed}")


def test_executable_declares_subsystem_version_4(first):
    # Below 6.0 the system folds the padded border into SM_CXFRAME and
    # SM_CYFRAME, which is what places the roll button against the real frame.
    headers = objdump(first[0], "-p")
    version = [re.search(rf"^{part}SubsystemVersion\s+(\d+)$", headers, re.M) for part in ("Major", "Minor")]
    check(all(version), "no subsystem version in the header")
    check([int(v.group(1)) for v in version] == [4, 0], f"subsystem version {[v.group(1) for v in version]}")


def main():
    passed = failed = 0

    def report(name, run):
        nonlocal passed, failed
        try:
            run()
        except Exception as error:  # one failed test must not hide the others
            failed += 1
            reason = str(error) if isinstance(error, Failure) else traceback.format_exc(limit=2)
            print(f"FAIL {name}: {' '.join(reason.split())}", flush=True)
        else:
            passed += 1
            print(f"PASS {name}", flush=True)

    with tempfile.TemporaryDirectory(prefix="bathyra-release-") as folder:
        runs = []
        report("release_runs_twice", lambda: runs.extend([release(Path(folder) / "one"),
                                                          release(Path(folder) / "two")]))
        if len(runs) == 2:
            report("release_is_reproducible", lambda: test_release_is_reproducible(*runs))
            for test in (test_archive_holds_the_program_and_its_readme, test_executable_imports_only_system_libraries,
                         test_executable_carries_its_resources, test_executable_declares_subsystem_version_4):
                report(test.__name__.removeprefix("test_"), lambda: test(runs[0]))
    print(f"{passed} passed, {failed} failed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
