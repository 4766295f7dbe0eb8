"""A sounder talking in the background while a test or a benchmark goes on."""

import contextlib
import threading
import time


@contextlib.contextmanager
def sounding(send, period):
    """Calls send(n) for n = 1, 2, ... every period seconds meanwhile; stops
    at the block's end, or quietly when send raises (the line was closed
    under it)."""
    stop = threading.Event()

    def run():
        n = 0
        while not stop.is_set():
            n += 1
            try:
                send(n)
            except Exception:
                return
            time.sleep(period)

    writer = threading.Thread(target=run, daemon=True)
    writer.start()
    try:
        yield
    finally:
        stop.set()
        writer.join(5)
