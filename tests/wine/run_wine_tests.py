#!/usr/bin/env python3
"""End-to-end tests of the cross-built programs under Wine.

    python3 tests/wine/run_wine_tests.py --build <cross build folder> --artefacts <folder>
        [-k <name part> ...] [--list]

Prints PASS/FAIL per test, ARTEFACT lines for saved screenshots and, last, one
line "N passed, N failed". Exit code 0 only when nothing failed.
BATHYRA_WINE_BUILD stands in for --build; BATHYRA_USE_DISPLAY=1 uses $DISPLAY
instead of a private Xvfb.
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
import test_appearance  # noqa: E402,F401  (registers its tests)
import test_main_window  # noqa: E402,F401
import test_road  # noqa: E402,F401
import test_roller  # noqa: E402,F401
import test_faults  # noqa: E402,F401
import test_longrun  # noqa: E402,F401
import test_autobaud  # noqa: E402,F401
import test_shallow_alarm  # noqa: E402,F401
import test_serial  # noqa: E402,F401
import test_network  # noqa: E402,F401
import test_ports  # noqa: E402,F401
import test_soundings  # noqa: E402,F401


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="configured cross build folder (default: $BATHYRA_WINE_BUILD)")
    parser.add_argument("--artefacts", help="folder for screenshots (default: <build>/wine-tests/artefacts)")
    parser.add_argument("-k", action="append", default=[], metavar="PART", help="run tests whose name contains PART")
    parser.add_argument("--list", action="store_true", help="list the tests and exit")
    args = parser.parse_args()

    tests = [t for t in harness.TESTS if not args.k or any(k in t.name for k in args.k)]
    if args.list:
        for t in tests:
            print(t.name)
        return 0
    if not tests:
        print("no test matches", file=sys.stderr)
        return 2

    harness.install_signal_exits()
    try:
        build = harness.find_build_dir(args.build)
        harness.enter_for(build)
        artefacts = Path(args.artefacts) if args.artefacts else build / "wine-tests" / "artefacts"
        with harness.Session(build, artefacts) as session:
            failed = harness.run_tests(session, tests)
    except KeyboardInterrupt:
        print("interrupted", file=sys.stderr)
        return 130
    except harness.HarnessError as e:
        # The environment failed, so every test did: keep the output contract.
        for t in tests:
            print(f"FAIL {t.name}: environment: {e}", flush=True)
        print(f"0 passed, {len(tests)} failed", flush=True)
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
