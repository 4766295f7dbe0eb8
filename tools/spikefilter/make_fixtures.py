#!/usr/bin/env python3
"""Writes the spike filter's fixtures into tests/data/ (run once; the files
are committed):

  sounder-passage.nmea      the simulator's passage, seed 1, 1200 sentences
                            (harbour, shelf edge, bank, back: every leg at
                            least once), DBT and DPT in turn, one decimal.
  spikes-and-shoal.nmea     a harbour bottom of 4.5 m with the simulator's
                            noise and planted faults, a real shoal and a
                            real drop-off, two decimals; beside it
  spikes-and-shoal.verdicts the verdict each line must get: what was
                            planted, not what the filter said.
"""

import itertools
import random
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "sounder"))
import sounder  # noqa: E402

DATA = ROOT / "tests" / "data"

# (bottom or a planted depth, how many, verdict of each, noisy). A verdict
# list shorter than the count repeats its last entry.
STORY = [
    (4.5, 6, ["kept"], True),             # harbour bottom; the first three are not judged
    (45.0, 1, ["spike"], False),          # a wild deep reading
    (4.5, 2, ["kept"], True),
    (None, 1, ["kept"], False),           # no depth: passes, judged by no one
    (99999.9, 1, ["out of range"], False),
    (1e7, 1, ["out of range"], False),    # thousands of kilometres
    (-1.0, 1, ["out of range"], False),
    (4.5, 2, ["kept"], True),
    (1.2, 1, ["spike"], False),           # a fish under the boat
    (4.5, 2, ["kept"], True),
    (9.0, 2, ["spike"], False),           # a doubled echo for two readings
    (4.5, 3, ["kept"], True),
    (2.0, 7, ["spike", "new bottom", "kept"], True),  # a real shoal that holds
    (25.0, 1, ["spike"], True),           # a real drop-off ...
    (None, 1, ["kept"], False),           # ... a no-depth line does not break the run ...
    (25.0, 5, ["spike", "new bottom", "kept"], True),  # ... third reading in a row: the new bottom
    (14.0, 1, ["kept"], False),           # 44 % shallower: a shoal until proven otherwise
    (25.0, 2, ["kept"], True),
    (40.0, 1, ["spike"], False),          # 60 % deeper
    (0.0, 1, ["spike"], False),           # a lost bottom read as 0
    (25.0, 2, ["kept"], True),
    (12.0, 1, ["spike"], False),          # a fish at less than half the depth
    (25.0, 2, ["kept"], True),
    (60.0, 1, ["spike"], False),          # lost bottom: wild readings that disagree
    (99.0, 1, ["spike"], False),
    (41.0, 1, ["spike"], False),
    (25.0, 3, ["kept"], True),
]


def noisy(rng, bottom):
    sigma = sounder.noise_sigma(bottom)
    return bottom + max(-3 * sigma, min(3 * sigma, rng.gauss(0.0, sigma)))


def spikes_and_shoal():
    rng = random.Random(7)
    lines, verdicts = [], []
    for depth, count, story, noise in STORY:
        for k in range(count):
            n = len(lines)
            if depth is None:
                lines.append(sounder.sentence("SD", "DBT", ["", "f", "", "M", "", "F"]))
            else:
                metres = noisy(rng, depth) if noise else depth
                lines.append(sounder.dbt(metres, decimals=2) if n % 2 == 0 else sounder.dpt(metres, decimals=2))
            verdicts.append(story[min(k, len(story) - 1)])
    return lines, verdicts


def write(name, lines):
    (DATA / name).write_bytes("".join(line + "\n" for line in lines).encode("ascii"))


def main():
    write("sounder-passage.nmea", itertools.islice(sounder.simulated_lines(1), 1200))
    lines, verdicts = spikes_and_shoal()
    write("spikes-and-shoal.nmea", lines)
    write("spikes-and-shoal.verdicts", verdicts)


if __name__ == "__main__":
    main()
