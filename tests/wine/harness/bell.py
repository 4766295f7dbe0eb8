"""Hears the X server's bell: Wine plays the system's warning sound
(MessageBeep) as an X bell, and the XKB extension reports every bell to the
clients that ask, sound card or not. Standard library only (ctypes on
libX11)."""

from __future__ import annotations

import ctypes
import ctypes.util
import threading
import time

from .core import HarnessError

XKB_USE_CORE_KBD = 0x0100
XKB_BELL_NOTIFY = 8
XKB_BELL_NOTIFY_MASK = 1 << 8


class _XkbAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("time", ctypes.c_ulong), ("xkb_type", ctypes.c_int),
                ("device", ctypes.c_uint)]


class _XEvent(ctypes.Union):
    _fields_ = [("xkb", _XkbAnyEvent), ("pad", ctypes.c_long * 24)]


class BellListener:
    """Counts the bells rung on `display` from start() to stop(), each with
    the monotonic time it was heard."""

    def __init__(self, display):
        self.display_name = display
        self.times = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = None
        self._x = None
        self._dpy = None
        self._event_base = 0

    def start(self):
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        x = ctypes.CDLL(name)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in ("XPending", "XCloseDisplay"):
            getattr(x, f).argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
        x.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        dpy = x.XOpenDisplay(self.display_name.encode())
        if not dpy:
            raise HarnessError(f"cannot open display {self.display_name} to hear its bell")
        opcode, event_base, error_base = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        major, minor = ctypes.c_int(1), ctypes.c_int(0)
        if not x.XkbQueryExtension(dpy, ctypes.byref(opcode), ctypes.byref(event_base), ctypes.byref(error_base),
                                   ctypes.byref(major), ctypes.byref(minor)):
            x.XCloseDisplay(dpy)
            raise HarnessError("the X server has no XKB extension: its bell cannot be heard")
        x.XkbSelectEvents(dpy, XKB_USE_CORE_KBD, XKB_BELL_NOTIFY_MASK, XKB_BELL_NOTIFY_MASK)
        x.XPending(dpy)  # sends the selection
        self._x, self._dpy, self._event_base = x, dpy, event_base.value
        self._thread = threading.Thread(target=self._listen, daemon=True)
        self._thread.start()
        return self

    def _listen(self):
        event = _XEvent()
        while not self._stop.is_set():
            while self._x.XPending(self._dpy):
                self._x.XNextEvent(self._dpy, ctypes.byref(event))
                if event.xkb.type == self._event_base and event.xkb.xkb_type == XKB_BELL_NOTIFY:
                    with self._lock:
                        self.times.append(time.monotonic())
            time.sleep(0.02)

    def count(self):
        with self._lock:
            return len(self.times)

    def stop(self):
        self._stop.set()
        if self._thread is not None:
            self._thread.join(5)
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
