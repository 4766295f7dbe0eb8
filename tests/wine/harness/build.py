"""The products of a cross build folder, and which Wine runs them."""

from __future__ import annotations

import os
import re
from dataclasses import dataclass
from pathlib import Path

from .core import HarnessError, TestFailure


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
    header = Path(__file__).resolve().parents[3] / "app" / "ControlIds.h"
    text = re.sub(r"//[^\n]*", "", header.read_text())
    body = re.search(r"enum\s+ControlId[^{]*\{(.*?)\}", text, re.S).group(1)
    ids, value = {}, -1
    for item in filter(None, (i.strip() for i in body.split(","))):
        name, _, explicit = (part.strip() for part in item.partition("="))
        value = int(explicit, 0) if explicit else value + 1
        ids[name.removeprefix("id")] = value
    return ids
