#!/usr/bin/env python3
"""Depth sounder simulator: owns a pseudo-terminal and writes NMEA 0183 depth
sentences into it, as a sounder on a serial cable would.

The slave's path is the first line of output; map a COM port to it (Wine:
HKLM\\Software\\Wine\\Ports) or open it directly. The simulator writes either
DBT and DPT sentences along a made-up passage (harbour, shelf edge, a bank,
back into harbour; the same passage for the same seed) or the lines of an NMEA
log. Lines end in CR LF. A summary goes to standard error at the end.

Instead of the terminal, the same lines at the same pace can come as a Wi-Fi
gateway serves them, on 127.0.0.1:
  --udp PORT  each line, with its CR LF, as one datagram to PORT; the first
              line of output is "udp:127.0.0.1:PORT".
  --tcp PORT  a TCP server on PORT (0 picks a free one) that writes each line
              to every client connected; lines while none is connected are
              lost and not counted as sent, and a client that leaves is let
              go. The first line of output is "tcp:127.0.0.1:<its port>".

With --sounder-baud (on the terminal only) the simulated sounder talks at
that rate, as a real one does: before each write it reads the line speed
that the reader last set (on a pseudo-terminal the master sees the slave's
settings), and while that differs, the reader gets what a UART at that rate
would make of each write instead (uart_read: 8N1 frames sampled bit by
bit): garbage in which no sentence reads. A slower reader gets fewer
bytes, among them now and then a CR or LF, as on a real line; a faster one
more bytes than were sent, mostly framing errors.

Replay paces:
  recorded  at the times the lines carry: an NMEA 4 tag block with a c: field
            (Unix seconds; 13-digit values are read as milliseconds), or a
            leading Unix time in seconds before the sentence ("1438489697.25
            $SDDBT,..."), which is removed before the line is sent. A line
            without a time follows the one before it after 1/rate seconds.
  fixed     rate lines a second.
  fast      as fast as a line of the given baud rate carries the bytes
            (baud/10 bytes a second: 8 data bits, a start and a stop bit).
  unpaced   as fast as the pseudo-terminal (or the socket) takes them.

Standard library only; also imported by the tests, the demo and the benchmarks
(Sounder, UdpSounder and TcpSounder carry the lines for them).
"""

from __future__ import annotations

import argparse
import contextlib
import fcntl
import itertools
import math
import os
import pty
import random
import re
import select
import signal
import socket
import struct
import sys
import termios
import time
import tty
from pathlib import Path

FEET_PER_METRE = 1 / 0.3048
FATHOMS_PER_METRE = 1 / 1.8288
LINE_END = b"\r\n"
PACES = ("recorded", "fixed", "fast", "unpaced")
KINDS = ("DBT", "DPT")
BAUD_RATES = (4800, 9600, 19200, 38400, 57600, 115200)
LOCALHOST = "127.0.0.1"


# ---- sentences -------------------------------------------------------------------

def checksum(body: str) -> str:
    """XOR of the bytes between '$' and '*', as two upper-case hex digits."""
    value = 0
    for byte in body.encode("ascii"):
        value ^= byte
    return f"{value:02X}"


def sentence(talker: str, kind: str, fields) -> str:
    body = ",".join([talker + kind, *fields])
    return f"${body}*{checksum(body)}"


def _number(value: float, decimals: int) -> str:
    return f"{value:.{decimals}f}"


def dbt(metres: float, talker: str = "SD", decimals: int = 1) -> str:
    """$xxDBT,<feet>,f,<metres>,M,<fathoms>,F*hh; feet with one decimal, a
    finer step than a tenth of a metre already, as many sounders print them."""
    return sentence(talker, "DBT", [_number(metres * FEET_PER_METRE, 1), "f",
                                    _number(metres, decimals), "M",
                                    _number(metres * FATHOMS_PER_METRE, decimals), "F"])


def dpt(metres: float, offset: float = 0.0, max_range: float | None = None, talker: str = "SD",
        decimals: int = 1) -> str:
    """$xxDPT,<metres>,<offset>[,<range>]*hh"""
    fields = [_number(metres, decimals), _number(offset, 1)]
    if max_range is not None:
        fields.append(_number(max_range, 1))
    return sentence(talker, "DPT", fields)


def depth_of(line: str) -> float | None:
    """Metres carried by a DBT (metres field, else feet) or DPT line; None for
    other lines. Tells the summary what was sent, not what a reader decodes."""
    start = line.find("$")
    if start < 0:
        return None
    fields = line[start:].split("*", 1)[0].split(",")
    kind = fields[0][3:6].upper()
    with contextlib.suppress(ValueError, IndexError):
        if kind == "DPT":
            return float(fields[1])
        if kind == "DBT":
            if fields[3]:
                return float(fields[3])
            return float(fields[1]) / FEET_PER_METRE
    return None


# ---- the passage ----------------------------------------------------------------------

HARBOUR = (3.0, 5.0)
SHELF = (40.0, 80.0)
BANK = (8.0, 20.0)
PASSAGE = (HARBOUR, SHELF, BANK, SHELF, HARBOUR)
LEG_SOUNDINGS = (120, 240)


def noise_sigma(metres: float) -> float:
    """Sounder noise grows with depth: about 1 cm plus 0.3 % of the depth."""
    return 0.01 + 0.003 * metres


def depth_profile(seed: int):
    """Endless soundings in metres, one per sentence, the same for the same
    seed: the boat lies in harbour, runs out over the shelf edge, comes back up
    over a bank, deepens again and returns to harbour, then sets out again.
    Each leg eases from one bottom depth to the next (a half cosine) over 120
    to 240 soundings; the noise is clipped at three standard deviations so a
    single wild sounding cannot appear."""
    rng = random.Random(seed)
    bottom = rng.uniform(*HARBOUR)
    while True:
        for depths in PASSAGE:
            start, target = bottom, rng.uniform(*depths)
            steps = rng.randint(*LEG_SOUNDINGS)
            for k in range(1, steps + 1):
                bottom = start + (target - start) * (1 - math.cos(math.pi * k / steps)) / 2
                sigma = noise_sigma(bottom)
                noise = max(-3 * sigma, min(3 * sigma, rng.gauss(0.0, sigma)))
                yield max(0.0, bottom + noise)


def simulated_lines(seed: int, talkers=("SD",), kinds=KINDS, decimals: int = 1, dpt_offset: float = 0.0):
    """Endless sentences along depth_profile(seed): each takes the next
    sounding, turning through every talker and, for each, every kind."""
    makers = [(talker, kind) for talker in talkers for kind in kinds]
    for index, metres in enumerate(depth_profile(seed)):
        talker, kind = makers[index % len(makers)]
        if kind == "DBT":
            yield dbt(metres, talker, decimals)
        else:
            yield dpt(metres, dpt_offset, None, talker, decimals)


# ---- replay and pacing ----------------------------------------------------------------

TAG_TIME = re.compile(r"^\\[^\\]*?\bc:(\d+(?:\.\d+)?)[^\\]*\\")
LEADING_TIME = re.compile(r"^(\d{9,}(?:\.\d+)?)\s+(?=\S)")


def recorded_time(line: str) -> tuple[float | None, str]:
    """(Unix seconds or None, the line to send) of one log line."""
    match = TAG_TIME.match(line)
    if match:
        value = float(match.group(1))
        return (value / 1000 if value >= 1e12 else value), line
    match = LEADING_TIME.match(line)
    if match:
        return float(match.group(1)), line[match.end():]
    return None, line


def read_log(path) -> list[str]:
    """The non-blank lines of an NMEA log, split at CR and LF only (every
    other byte, 0x85 included, is line data), line ends removed."""
    text = Path(path).read_bytes().decode("latin-1")
    return [line for line in re.split(r"[\r\n]", text) if line.strip()]


def schedule(lines, pace: str, rate: float = 1.0, baud: int = 4800):
    """Yields (seconds after the start, line to send) for each line; lines may
    be endless.

    Recorded times are taken relative to the latest timed line, so a log that
    mixes timed and untimed lines keeps its rhythm; a time that runs backwards
    (a logger's clock set back) sends its line at once after the one before,
    and the lines after it keep their distance to it."""
    if pace not in PACES:
        raise ValueError(f"unknown pace {pace!r}; choose one of {', '.join(PACES)}")
    if pace in ("recorded", "fixed") and not rate > 0:
        raise ValueError(f"rate must be above 0, not {rate}")
    if pace == "fast" and not baud > 0:
        raise ValueError(f"baud rate must be above 0, not {baud}")
    return _schedule(lines, pace, rate, baud)


def _schedule(lines, pace, rate, baud):
    at = 0.0
    anchor = None  # (send time, recorded time) of the latest timed line
    sent_bytes = 0
    for index, raw in enumerate(lines):
        stamp, line = recorded_time(raw) if pace == "recorded" else (None, raw)
        if pace == "fast":
            at = sent_bytes / (baud / 10)
        elif pace == "unpaced":
            pass
        elif stamp is not None and anchor is not None:
            at = max(at, anchor[0] + stamp - anchor[1])
        elif index > 0:
            at += 1 / rate
        if stamp is not None:
            anchor = (at, stamp)
        sent_bytes += len(line.encode("latin-1")) + len(LINE_END)
        yield at, line


# ---- a line at the wrong rate ---------------------------------------------------------

def speed_of(code: int) -> int | None:
    """Baud rate of a termios speed code (termios.B4800 gives 4800)."""
    for name in dir(termios):
        if re.fullmatch(r"B\d+", name) and getattr(termios, name) == code:
            return int(name[1:])
    return None


def uart_read(data: bytes, sender_baud: int, reader_baud: int) -> bytes:
    """The bytes a UART at reader_baud receives when data is sent at
    sender_baud as one burst of 8N1 frames on a line idle (high) before and
    after it: the same bytes at the same rate, garbage at another, line ends
    included, and possibly none at all.

    The reader hunts for a low line: a falling edge, or a low level as it
    starts looking. Half a bit of its own later the line must still be low
    (else it hunts on from there), then it samples eight data bits and the
    stop bit in the middle of its bit times and keeps the byte whatever the
    stop bit held, as a 16550 does; the hunt goes on from the stop bit's
    sample. Time counts in units of 1/(2 sender_baud reader_baud) s, so every
    edge and sample falls on a whole unit and the result is exact."""
    sender_bit, reader_bit = 2 * reader_baud, 2 * sender_baud
    frame_bits = 10 * len(data)

    def bit(index):
        byte, place = divmod(index, 10)
        if place == 0:
            return 0
        return 1 if place == 9 else data[byte] >> (place - 1) & 1

    def level(at):
        index = at // sender_bit
        return bit(index) if 0 <= index < frame_bits else 1

    def next_low(at):
        if level(at) == 0:
            return at
        for index in range(at // sender_bit + 1, frame_bits):
            if bit(index) == 0:
                return index * sender_bit
        return None

    received = bytearray()
    at = 0
    while (start := next_low(at)) is not None:
        middle = start + reader_bit // 2
        if level(middle):
            at = middle
            continue
        received.append(sum(level(middle + k * reader_bit) << (k - 1) for k in range(1, 9)))
        at = middle + 9 * reader_bit
    return bytes(received)


# ---- the pseudo-terminal ----------------------------------------------------------------

def write_all(fd: int, data: bytes, timeout: float) -> None:
    """Writes all of data to a pseudo-terminal's end; raises TimeoutError
    when the line stays full (nobody reads it) for timeout seconds."""
    view = memoryview(data)
    deadline = time.monotonic() + timeout
    while view:
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(f"nobody took {len(view)} more bytes in {timeout:g} s")
        _, ready, _ = select.select([], [fd], [], left)
        if ready:
            view = view[os.write(fd, view):]


def read_up_to(fd: int, count: int, timeout: float = 30.0) -> bytes:
    """Up to count bytes from fd; fewer only when timeout seconds pass first."""
    data = b""
    deadline = time.monotonic() + timeout
    while len(data) < count:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            data += os.read(fd, count - len(data))
    return data


def hang_up(line):
    """Closes both ends of a line's pseudo-terminal (its master and slave
    descriptors), as a pulled cable ends it for a reader that holds it open;
    doing it again does nothing."""
    for fd in (line.master, line.slave):
        if fd >= 0:
            with contextlib.suppress(OSError):
                os.close(fd)
    line.master = line.slave = -1


class Feed:
    """What every simulated sounder shares, whatever carries its lines: the
    lines and bytes sent, the last depth sent, the pacing and the summary.
    A subclass carries the bytes (write_bytes) and names where a reader
    finds them (name)."""

    def __init__(self):
        self.lines_sent = 0
        self.bytes_sent = 0
        self.last_depth = None
        self.lines_dropped = 0  # lines that reached no reader

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        raise NotImplementedError

    def write_bytes(self, data: bytes, timeout: float = 30.0) -> bool:
        """Sends data; False when it reached no reader."""
        raise NotImplementedError

    def write_line(self, line: str, timeout: float = 30.0) -> float:
        """Writes one line and its CR LF; returns the CLOCK_MONOTONIC_RAW time
        at which the line end had been written. A line that reached no reader
        counts as dropped, not sent."""
        reached = self.write_bytes(line.encode("latin-1") + LINE_END, timeout)
        written = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
        if not reached:
            self.lines_dropped += 1
            return written
        self.lines_sent += 1
        depth = depth_of(line)
        if depth is not None:
            self.last_depth = depth
        return written

    def write_lines(self, lines, timeout: float = 30.0) -> list[float]:
        return [self.write_line(line, timeout) for line in lines]

    def drain(self, timeout: float = 10.0) -> bool:
        """Waits until the reader has taken every byte written; False when
        bytes are still waiting after timeout seconds. Here nothing waits:
        what a socket took, the kernel still delivers after closing it."""
        return True

    def play(self, plan, stop=None, timeout: float = 30.0):
        """Sends (seconds after now, line) pairs at their times, until the plan
        ends or stop() turns true. A line that the reader holds up delays the
        rest; the plan does not hurry to catch up beyond sending at once."""
        started = time.monotonic()
        for at, line in plan:
            while True:
                if stop is not None and stop():
                    return
                wait = started + at - time.monotonic()
                if wait <= 0:
                    break
                time.sleep(min(wait, 0.1))
            self.write_line(line, timeout)

    def summary(self) -> str:
        depth = "none" if self.last_depth is None else f"{self.last_depth:g} m"
        return f"lines sent: {self.lines_sent}, bytes sent: {self.bytes_sent}, last depth: {depth}"


class Sounder(Feed):
    """One pseudo-terminal standing in for a sounder's cable. The simulator
    writes into the master; the reader opens the slave by its path. The slave
    stays open here too, so the line exists before the reader opens it and
    survives the reader closing it; it starts in raw mode, so no echo comes
    back and CR LF pass unchanged."""

    def __init__(self, baud: int = 4800, sounder_baud: int | None = None):
        """baud: the terminal's speed to begin with. sounder_baud: the rate
        the simulated sounder talks at; None delivers every byte whatever
        the reader's speed."""
        super().__init__()
        self.master, self.slave = pty.openpty()
        self.path = self.name = os.ttyname(self.slave)
        tty.setraw(self.slave)
        speed = getattr(termios, f"B{baud}", None)
        if speed is not None:
            attrs = termios.tcgetattr(self.slave)
            attrs[4] = attrs[5] = speed
            termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.sounder_baud = sounder_baud
        self.garbled = 0  # bytes sent while the reader's speed was wrong

    def close(self):
        hang_up(self)

    def reader_speed(self) -> int | None:
        """The line speed the reader last set: the master of a
        pseudo-terminal reads the slave's settings."""
        return speed_of(termios.tcgetattr(self.master)[4])

    def write_bytes(self, data: bytes, timeout: float = 30.0) -> bool:
        """Writes all of data, or at a sounder rate other than the reader's,
        what the reader's UART would see of it; raises TimeoutError when the
        line stays full (nobody reads it) for timeout seconds."""
        if self.sounder_baud is not None:
            reader = self.reader_speed()
            if reader != self.sounder_baud:
                self.garbled += len(data)
                # B0 (hang up) or a speed termios has no name for: no UART reads anything.
                data = uart_read(data, self.sounder_baud, reader) if reader else b""
        try:
            write_all(self.master, data, timeout)
        except TimeoutError as e:
            raise TimeoutError(f"{self.path}: {e}") from None
        self.bytes_sent += len(data)
        return True

    def queued(self) -> int:
        """Bytes written and not yet read by the reader of the slave."""
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0\0\0\0"))[0]

    def drain(self, timeout: float = 10.0) -> bool:
        """Waits until the reader has taken every byte written, since closing
        the master hangs the line up and discards what it still holds; False
        when bytes are still waiting after timeout seconds."""
        deadline = time.monotonic() + timeout
        empty_polls = 0
        # Bytes pass through the terminal's buffer before the slave counts them: two empty polls in a row.
        while empty_polls < 2:
            if time.monotonic() >= deadline:
                return False
            empty_polls = empty_polls + 1 if self.queued() == 0 else 0
            time.sleep(0.05)
        return True

    def reader_present(self) -> bool:
        """Whether another process holds the slave open (under Wine, the
        wineserver holds the device of an open COM port)."""
        own = os.getpid()
        for proc in Path("/proc").iterdir():
            if not proc.name.isdigit() or int(proc.name) == own:
                continue
            with contextlib.suppress(OSError):
                for fd in (proc / "fd").iterdir():
                    with contextlib.suppress(OSError):
                        if os.readlink(fd) == self.path:
                            return True
        return False

    def summary(self) -> str:
        text = super().summary()
        if self.sounder_baud is not None:
            text += f", garbled at a wrong rate: {self.garbled}"
        return text


# ---- Wi-Fi gateways ------------------------------------------------------------------

class UdpSounder(Feed):
    """A Wi-Fi gateway that sends each line, with its CR LF, as one datagram
    to 127.0.0.1:port. Nobody need listen: a datagram that no socket takes
    is lost, and still counts as sent."""

    def __init__(self, port: int):
        super().__init__()
        self.port = port
        self.name = f"udp:{LOCALHOST}:{port}"
        # Unconnected: a port nobody listens on raises no error on later sends.
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    def close(self):
        self.socket.close()

    def write_bytes(self, data: bytes, timeout: float = 30.0) -> bool:
        """Sends data as one datagram."""
        self.socket.settimeout(timeout)
        self.socket.sendto(data, (LOCALHOST, self.port))
        self.bytes_sent += len(data)
        return True


class TcpSounder(Feed):
    """A Wi-Fi gateway's NMEA stream: a TCP server on 127.0.0.1:port (0 picks
    a free port; .port then holds it) that writes each line to every client
    connected. Lines written while no client is connected are lost and not
    counted as sent. Clients are taken in and let go whenever a line is
    written or clients() is asked, so no thread runs."""

    def __init__(self, port: int = 0):
        super().__init__()
        self.port = port
        self._server = None
        self._connections = []
        self.listen_again()

    @property
    def name(self) -> str:
        return f"tcp:{LOCALHOST}:{self.port}"

    def listen_again(self):
        """Listens (again, after stop_listening) on the same port: a server
        back up."""
        if self._server is not None:
            return
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            # The connections this server closed linger in TIME_WAIT on its port.
            server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            server.bind((LOCALHOST, self.port))
            server.listen(8)
        except OSError:
            server.close()
            raise
        server.setblocking(False)
        self.port = server.getsockname()[1]
        self._server = server

    def stop_listening(self):
        """A server that is down: its clients are dropped, and connections
        are refused until listen_again."""
        self.drop_clients()
        if self._server is not None:
            self._server.close()
            self._server = None

    def close(self):
        self.stop_listening()

    def _take_in(self):
        """Accepts the connections waiting, and lets go of clients that left."""
        while self._server is not None:
            try:
                connection, _ = self._server.accept()
            except BlockingIOError:
                break
            except ConnectionError:
                continue  # reset before it was accepted
            self._connections.append(connection)
        for connection in list(self._connections):
            if self._left(connection):
                self._drop(connection)

    @staticmethod
    def _left(connection) -> bool:
        """Whether a client has ended its stream. What a client sends means
        nothing here; it is read, a buffer at a time, and let go."""
        try:
            if select.select([connection], [], [], 0)[0]:
                return not connection.recv(65536)
        except OSError:
            return True
        return False

    def _drop(self, connection):
        self._connections.remove(connection)
        with contextlib.suppress(OSError):
            connection.shutdown(socket.SHUT_RDWR)
        connection.close()

    def clients(self) -> int:
        """How many clients are connected."""
        self._take_in()
        return len(self._connections)

    def wait_for_clients(self, count: int = 1, timeout: float = 10.0) -> bool:
        """Waits until exactly count clients are connected; False when they
        are not after timeout seconds."""
        deadline = time.monotonic() + timeout
        while self.clients() != count:
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.02)
        return True

    def reader_present(self) -> bool:
        return self.clients() > 0

    def drop_clients(self):
        """Closes every client connection, those not yet accepted included,
        and goes on listening: a server that goes away and comes back."""
        self._take_in()
        for connection in list(self._connections):
            self._drop(connection)

    def write_bytes(self, data: bytes, timeout: float = 30.0) -> bool:
        """Writes data to every client; False when there was none. A client
        that left, or took nothing for timeout seconds, is dropped."""
        self._take_in()
        reached = False
        for connection in list(self._connections):
            try:
                connection.settimeout(timeout)
                connection.sendall(data)
                reached = True
            except OSError:
                self._drop(connection)
        if reached:
            self.bytes_sent += len(data)
        return reached

    def summary(self) -> str:
        return super().summary() + f", dropped with no client: {self.lines_dropped}"


# ---- command ----------------------------------------------------------------------------

def _list(text, allowed=None):
    items = [item.strip().upper() for item in text.split(",") if item.strip()]
    if not items:
        raise argparse.ArgumentTypeError("give at least one")
    for item in items:
        if allowed is None and not re.fullmatch(r"[A-Z]{2}", item):
            raise argparse.ArgumentTypeError(f"a talker is two letters, not {item!r}")
        if allowed is not None and item not in allowed:
            raise argparse.ArgumentTypeError(f"{item!r} is not one of {', '.join(allowed)}")
    return tuple(items)


def _kinds(text):
    return KINDS if text.strip().lower() == "both" else _list(text, KINDS)


def _positive(kind):
    def parse(text):
        value = kind(text)
        if not value > 0:
            raise argparse.ArgumentTypeError(f"must be above 0, not {text}")
        return value
    return parse


def _port(lowest):
    def parse(text):
        try:
            value = int(text)
        except ValueError:
            value = -1
        if not lowest <= value <= 65535:
            raise argparse.ArgumentTypeError(f"a port from {lowest} to 65535, not {text}")
        return value
    return parse


def parse_args(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rate", type=_positive(float), default=1.0,
                        help="sentences a second for simulated and fixed-pace lines (default 1)")
    parser.add_argument("--talkers", type=_list, default=("SD",), help="talker ids, comma-separated (default SD)")
    parser.add_argument("--kinds", type=_kinds, default=KINDS, help="DBT, DPT or both (default both)")
    parser.add_argument("--decimals", type=int, choices=(1, 2), default=1, help="decimals of the depths (default 1)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the passage (default 1)")
    parser.add_argument("--baud", type=int, choices=BAUD_RATES, default=4800,
                        help="line speed for pace fast; also set on the terminal (default 4800)")
    carriers = parser.add_mutually_exclusive_group()
    carriers.add_argument("--sounder-baud", type=int, choices=BAUD_RATES,
                          help="the simulated sounder's own rate: a reader at another speed gets garbage "
                               "(default: every reader gets the sentences); also the speed of pace fast")
    carriers.add_argument("--udp", type=_port(1), metavar="PORT",
                          help="instead of the terminal, send each line as a datagram to 127.0.0.1:PORT")
    carriers.add_argument("--tcp", type=_port(0), metavar="PORT",
                          help="instead of the terminal, serve the lines to every client connected to "
                               "127.0.0.1:PORT (0 picks a free port); lines while no client is connected are lost")
    ends = parser.add_mutually_exclusive_group()
    ends.add_argument("--count", type=_positive(int), help="stop after this many lines")
    ends.add_argument("--duration", type=_positive(float), help="stop after this many seconds")
    parser.add_argument("--replay", metavar="LOG", help="send the lines of this NMEA log instead")
    parser.add_argument("--pace", choices=PACES,
                        help="pace of the lines (default: recorded for a replay, fixed otherwise)")
    parser.add_argument("--wait-reader", action="store_true",
                        help="send nothing until another process has opened the terminal "
                             "(with --tcp: until a client has connected)")
    args = parser.parse_args(argv)
    if args.wait_reader and args.udp is not None:
        parser.error("--wait-reader cannot tell whether anyone listens for datagrams (--udp)")
    return args


def run(args):
    lines = read_log(args.replay) if args.replay else None
    if args.udp is not None:
        feed = UdpSounder(args.udp)
    elif args.tcp is not None:
        feed = TcpSounder(args.tcp)
    else:
        feed = Sounder(args.baud, args.sounder_baud)
    with feed as sounder:
        print(sounder.name, flush=True)
        if args.wait_reader:
            while not sounder.reader_present():
                time.sleep(0.1)
        source = lines if lines is not None else simulated_lines(args.seed, args.talkers, args.kinds, args.decimals)
        pace = args.pace or ("recorded" if lines is not None else "fixed")
        plan = schedule(source, pace, args.rate, args.sounder_baud or args.baud)
        if args.count is not None:
            plan = itertools.islice(plan, args.count)
        deadline = None if args.duration is None else time.monotonic() + args.duration
        try:
            sounder.play(plan, stop=None if deadline is None else lambda: time.monotonic() >= deadline)
            sounder.drain()
        except KeyboardInterrupt:
            pass
        finally:
            print(sounder.summary(), file=sys.stderr, flush=True)


def _interrupt(signum, frame):
    raise KeyboardInterrupt


def main(argv=None):
    args = parse_args(argv)
    # Ended by whoever started it: the summary is still printed.
    signal.signal(signal.SIGTERM, _interrupt)
    try:
        run(args)
    except (OSError, ValueError, TimeoutError) as e:
        print(f"sounder: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
