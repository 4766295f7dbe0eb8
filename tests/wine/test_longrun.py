"""A shorter run of the long-run benchmark (bench/longrun_wine.py): tens of
thousands of sentences through the whole road, every one decoded exactly
once and in order, with no handle, thread or memory growth once the raw-data
log has reached its bound."""

import road
from harness import check, check_equal, wine_test

SENTENCES = 20000
WARMED_UP = 3000  # the raw-data log has been full and cleared by then
HANDLE_SLACK = 4


def growth_after_warm_up(samples):
    """(first sample after warm-up, last sample) of the process's figures."""
    warm = next(stats for arrived, stats in samples if arrived >= WARMED_UP)
    return warm, samples[-1][1]


@wine_test(timeout=300)
def test_a_long_run_decodes_every_sentence_once_and_grows_nothing(case):
    with road.Road(case.session, "longrun") as rig:
        rig.start_programs()
        rig.press_start(115200)
        samples, tally, _ = road.long_run(rig, SENTENCES, samples=10, log=lambda _: None)
        rig.press_stop()
        rig.close_programs()
    check_equal((tally.arrived, tally.doubled, tally.out_of_order, tally.strays), (SENTENCES, 0, 0, 0),
                "sentences arrived, doubled, out of order, stray")
    warm, last = growth_after_warm_up(samples)
    check_equal(last["threads"], warm["threads"], "threads")
    # Wine may open a handle of its own now and then; a leak per line or per
    # read would add thousands.
    check(last["handles"] - warm["handles"] <= HANDLE_SLACK,
          f"handles grew from {warm['handles']} to {last['handles']} after the log was full")
    grown = last["private_kib"] - warm["private_kib"]
    check(grown <= 2048, f"private memory grew by {grown} KiB after the log was full: {warm} -> {last}")
