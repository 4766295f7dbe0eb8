#!/usr/bin/env python3
"""Packs files into a zip archive whose bytes depend on their contents only.

    python3 pack_release.py <archive.zip> <file>...

Each file is stored under its own name, in name order, with a fixed date and
fixed attributes; text files (.txt) get Windows line ends. The archive is
written beside its final name and renamed into place.
"""

import os
import sys
import zipfile
from pathlib import Path

FIXED_DATE = (1980, 1, 1, 0, 0, 0)  # the earliest date a zip entry can carry
MS_DOS = 0                          # the attributes below are MS-DOS ones
ARCHIVE_ATTRIBUTE = 0x20


def content(path):
    data = path.read_bytes()
    if path.suffix.lower() == ".txt":
        data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return data


def pack(archive, files):
    archive = Path(archive)
    partial = archive.with_name(archive.name + ".partial")
    try:
        with zipfile.ZipFile(partial, "w") as zf:
            for path in sorted(map(Path, files), key=lambda p: p.name):
                info = zipfile.ZipInfo(path.name, FIXED_DATE)
                info.create_system = MS_DOS
                info.external_attr = ARCHIVE_ATTRIBUTE
                info.compress_type = zipfile.ZIP_DEFLATED
                zf.writestr(info, content(path), compresslevel=9)
        os.replace(partial, archive)
    finally:
        partial.unlink(missing_ok=True)


def main():
    if len(sys.argv) < 3:
        print("usage: pack_release.py <archive.zip> <file>...", file=sys.stderr)
        return 2
    missing = [f for f in sys.argv[2:] if not Path(f).is_file()]
    if missing:
        print(f"pack_release: no such file: {', '.join(missing)}", file=sys.stderr)
        return 1
    names = [Path(f).name for f in sys.argv[2:]]
    if len(set(names)) != len(names):
        print(f"pack_release: two files share a name: {names}", file=sys.stderr)
        return 2
    pack(sys.argv[1], sys.argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
