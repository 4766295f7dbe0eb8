"""The sounder simulator: its checksums against recorded sentences, its
passage, its pacing (the computed schedule, never the wall clock), the
bytes that reach the far end of its pseudo-terminal, and the datagrams and
streams it serves on 127.0.0.1 as a Wi-Fi gateway would."""

import itertools
import os
import re
import select
import socket
import subprocess
import sys
import tempfile
import termios
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "sounder"))

import sounder  # noqa: E402

DATA = ROOT / "tests" / "data"
SIMULATOR = ROOT / "tools" / "sounder" / "sounder.py"


def recorded_checksums():
    """(sentence, the checksum it should carry) for every row of the data
    README whose sentence carries one; a row marked BAD names the right one."""
    rows = []
    for line in (DATA / "README.md").read_text().splitlines():
        match = re.match(r"\|\s*\d+\s*\|\s*`([^`]*)`\s*\|.*\|\s*(ok|BAD \(is ([0-9A-F]{2})\))[^|]*\|\s*$", line)
        if match:
            text, verdict, right = match.groups()
            rows.append((text, right if verdict.startswith("BAD") else text.rsplit("*", 1)[1].upper()))
    return rows


class Checksums(unittest.TestCase):
    def test_recorded_sentences(self):
        rows = recorded_checksums()
        self.assertGreaterEqual(len(rows), 45, "rows of tests/data/README.md not recognised")
        for text, expected in rows:
            with self.subTest(text):
                body = text[text.index("$") + 1:].rsplit("*", 1)[0]
                self.assertEqual(sounder.checksum(body), expected)

    def test_builders_reproduce_recorded_sentences(self):
        cases = [
            (lambda: sounder.dbt(2.84, "II", decimals=2), "$IIDBT,9.3,f,2.84,M,1.55,F*14"),
            (lambda: sounder.dpt(2.2, 0.0, talker="IN"), "$INDPT,2.2,0.0*47"),
            (lambda: sounder.dpt(15.1, 0.4, 100.0, "II"), "$IIDPT,15.1,0.4,100.0*72"),
            (lambda: sounder.dpt(9.3, 1.0, 1.0, "II"), "$IIDPT,9.3,1.0,1.0*48"),
            (lambda: sounder.dpt(4.1, -1.0, talker="II"), "$IIDPT,4.1,-1.0*69"),
        ]
        recorded = set(sounder.read_log(DATA / "realworld-depth-sentences.nmea"))
        for build, expected in cases:
            with self.subTest(expected):
                self.assertIn(expected, recorded)
                self.assertEqual(build(), expected)

    def test_depth_of_sent_lines(self):
        cases = [
            ("$IIDBT,035.53,f,010.83,M,005.85,F*23", 10.83),
            ("$IIDBT,432.8,f,,M,,F*1C", 432.8 * 0.3048),
            ("\\s:airmar dst800,c:1438489697*13\\$SDDBT,17.0,f,5.1,M,2.8,F*3E", 5.1),
            ("$SDDPT,0006.29,002.40*6C", 6.29),
            ("$IIDBT,,,,,,*52", None),
            ("$IIDBS,035.53,f,010.83,M,005.85,F*24", None),
            ("no sentence", None),
        ]
        for line, expected in cases:
            with self.subTest(line):
                got = sounder.depth_of(line)
                if expected is None:
                    self.assertIsNone(got)
                else:
                    self.assertAlmostEqual(got, expected, places=9)


class Passage(unittest.TestCase):
    SEEDS = (1, 2, 77, 2024)
    SOUNDINGS = 1500  # more than one whole passage: at most 5 legs of 240

    def soundings(self, seed):
        return list(itertools.islice(sounder.depth_profile(seed), self.SOUNDINGS))

    def test_same_seed_same_passage_other_seed_other_passage(self):
        self.assertEqual(self.soundings(5), self.soundings(5))
        self.assertNotEqual(self.soundings(5), self.soundings(6))

    def test_bounds_and_course(self):
        for seed in self.SEEDS:
            with self.subTest(seed=seed):
                depths = self.soundings(seed)
                self.assertGreaterEqual(min(depths), 0.0)
                self.assertLessEqual(max(depths), 81.0)
                self.assertTrue(all(2.9 <= d <= 5.1 for d in depths[:20]), "does not start in harbour")
                # Out over the shelf edge, up over a bank, out again, back into harbour.
                shelf = next(i for i, d in enumerate(depths) if d >= 40)
                bank = next(i for i, d in enumerate(depths) if i > shelf and d <= 20.5)
                again = next(i for i, d in enumerate(depths) if i > bank and d >= 40)
                home = next((i for i, d in enumerate(depths) if i > again and d <= 5.1), None)
                self.assertIsNotNone(home, "the boat does not return to harbour")

    def test_smooth_with_sounder_noise(self):
        for seed in self.SEEDS:
            with self.subTest(seed=seed):
                depths = self.soundings(seed)
                steps = [abs(b - a) for a, b in zip(depths, depths[1:])]
                self.assertLess(max(steps), 3.0, "a jump between successive soundings")
                self.assertGreater(sum(1 for s in steps if s > 0.001), len(steps) * 0.9, "no sounder noise")

    def test_simulated_lines_turn_through_talkers_and_kinds(self):
        lines = list(itertools.islice(sounder.simulated_lines(3, ("SD", "II"), ("DBT", "DPT"), 2), 8))
        self.assertEqual([line[1:6] for line in lines], ["SDDBT", "SDDPT", "IIDBT", "IIDPT"] * 2)
        depths = list(itertools.islice(sounder.depth_profile(3), 8))
        for line, depth in zip(lines, depths):
            with self.subTest(line):
                self.assertRegex(line, r"^\$[A-Z]{5},[0-9.,fMF]*\*[0-9A-F]{2}$")
                self.assertEqual(line.rsplit("*", 1)[1], sounder.checksum(line[1:].rsplit("*", 1)[0]))
                self.assertAlmostEqual(sounder.depth_of(line), depth, delta=0.005)


class Pacing(unittest.TestCase):
    def plan(self, lines, pace, rate=1.0, baud=4800):
        return list(sounder.schedule(lines, pace, rate, baud))

    def test_fixed_fast_and_unpaced(self):
        lines = ["$SDDPT,5.3,0.4*55", "$SDDBT,17.5,f,5.3,M,2.9,F*38", "$INDPT,2.2,0.0*47"]
        # 19, 30 and 19 bytes with CR LF; 4800 baud carries 480 bytes a second.
        cases = [
            ("fixed", 2.0, 4800, [0.0, 0.5, 1.0]),
            ("fast", 1.0, 4800, [0.0, 19 / 480, 49 / 480]),
            ("fast", 1.0, 115200, [0.0, 19 / 11520, 49 / 11520]),
            ("unpaced", 1.0, 4800, [0.0, 0.0, 0.0]),
        ]
        for pace, rate, baud, times in cases:
            with self.subTest(pace=pace, baud=baud):
                plan = self.plan(lines, pace, rate, baud)
                self.assertEqual([line for _, line in plan], lines)
                for (at, _), expected in zip(plan, times):
                    self.assertAlmostEqual(at, expected, places=9)

    def test_recorded_times(self):
        tagged = "\\c:{}*00\\$SDDPT,5.3,0.4*55"
        leading = "{} $SDDPT,5.3,0.4*55"
        cases = [
            ("tag blocks", [tagged.format(1000), tagged.format("1000.5"), tagged.format(1003)], 1.0, [0, 0.5, 3]),
            ("milliseconds", [tagged.format(1438489697000), tagged.format(1438489697250)], 1.0, [0, 0.25]),
            ("leading times", [leading.format(1438489697), leading.format("1438489698.75")], 1.0, [0, 1.75]),
            ("untimed lines follow at the rate", ["$A", tagged.format(50), "$B", tagged.format(52)], 4.0,
             [0, 0.25, 0.5, 2.25]),
            # As when a logger's clock is set back: the log's rhythm goes on from there.
            ("a time running backwards sends at once",
             [tagged.format(100), tagged.format(103), tagged.format(101), tagged.format(104)], 1.0, [0, 3, 3, 6]),
            ("no times at all", ["$A", "$B", "$C"], 2.0, [0, 0.5, 1.0]),
        ]
        for what, lines, rate, times in cases:
            with self.subTest(what):
                plan = self.plan(lines, "recorded", rate)
                self.assertEqual(len(plan), len(times))
                for (at, _), expected in zip(plan, times):
                    self.assertAlmostEqual(at, expected, places=6)

    def test_recorded_lines_lose_leading_time_keep_tag_block(self):
        plan = self.plan(["1438489697.25 $SDDPT,5.3,0.4*55", "\\c:1438489698*00\\$SDDPT,5.3,0.4*55"], "recorded")
        self.assertEqual([line for _, line in plan], ["$SDDPT,5.3,0.4*55", "\\c:1438489698*00\\$SDDPT,5.3,0.4*55"])

    def test_endless_source_is_scheduled_lazily(self):
        plan = sounder.schedule(sounder.simulated_lines(1), "fixed", 2.0)
        self.assertEqual([at for at, _ in itertools.islice(plan, 4)], [0.0, 0.5, 1.0, 1.5])

    def test_bad_pace_or_rate_is_refused(self):
        for pace, rate, baud in [("slow", 1.0, 4800), ("fixed", 0.0, 4800), ("recorded", -1.0, 4800),
                                 ("fast", 1.0, 0)]:
            with self.subTest(pace=pace, rate=rate, baud=baud):
                with self.assertRaises(ValueError):
                    sounder.schedule(["$A"], pace, rate, baud)


def readable_sentences(data: bytes) -> list[bytes]:
    """Every "$...*hh" in data whose checksum is right."""
    return [m.group(0) for m in re.finditer(rb"\$([\x20-\x23\x25-\x29\x2b-\x7e]*)\*([0-9A-F]{2})", data)
            if sounder.checksum(m.group(1).decode()) == m.group(2).decode()]


class UartModel(unittest.TestCase):
    def test_hand_worked_frames(self):
        # Frames are start 0, data LSB first, stop 1, then the idle line's 1s.
        # 9600 read at 4800: a reader bit is two sender bits; samples fall 1, 3, 5, ... sender bits after a start.
        #   0x55: 0 1010 1010 1 has falling edges at 0, 2, 4, 6 and 8; each start check (1, 3, ... 9) finds a 1.
        #   0x00: 0 0000 0000 1 then idle: samples 3..17 read 0 0 0 1 1 1 1 1, LSB first 0xF8.
        #   0x00 0x00: the second start bit and zeros fill samples 11..17: 0 0 0 1 0 0 0 0, 0x08 for both bytes.
        # '$' (0x24) at 4800 read at 9600: half a sender bit each, sampled at sender bit 0.25, 0.75, ...:
        #   0 0010 0100 1: data at 0.75..4.25 read 0 0 0 0 0 1 1 0 = 0x60; the stop sample at 4.75 is low,
        #   so a start at once; check 5.0, data at 5.5..9.0 read 0 1 1 0 0 0 0 1 = 0x86, stop 9.5 high.
        cases = [
            (b"\x55", 9600, 4800, b""),
            (b"\x00", 9600, 4800, b"\xf8"),
            (b"\x00\x00", 9600, 4800, b"\x08"),
            (b"$", 4800, 9600, b"\x60\x86"),
        ]
        for sent, sender, reader, expected in cases:
            with self.subTest(sent=sent, sender=sender, reader=reader):
                self.assertEqual(sounder.uart_read(sent, sender, reader), expected)

    def test_same_rate_reads_every_byte(self):
        every = bytes(range(256))
        for baud in sounder.BAUD_RATES:
            with self.subTest(baud=baud):
                self.assertEqual(sounder.uart_read(every, baud, baud), every)

    def test_wrong_rates_never_read_a_sentence_and_slower_readers_get_fewer_bytes(self):
        lines = [line.encode() + sounder.LINE_END for line in itertools.islice(sounder.simulated_lines(4), 60)]
        lines.append(b"$IIDBT,035.53,f,010.83,M,005.85,F*23\r\n")
        self.assertEqual(len(readable_sentences(b"".join(lines))), len(lines))
        for sender, reader in itertools.permutations(sounder.BAUD_RATES, 2):
            with self.subTest(sender=sender, reader=reader):
                got = [sounder.uart_read(line, sender, reader) for line in lines]
                self.assertEqual(readable_sentences(b"".join(got)), [])
                if reader < sender:
                    self.assertTrue(all(len(g) < len(line) for g, line in zip(got, lines)))

    def test_line_ends_in_the_garbage(self):
        """A slow reader samples bits far apart and so reads CR or LF now and
        then; one eight times faster samples within one sender bit per byte,
        so each byte changes value at most once and is never a line end."""
        lines = [line.encode() + sounder.LINE_END for line in itertools.islice(sounder.simulated_lines(1), 400)]
        slow = b"".join(sounder.uart_read(line, 38400, 4800) for line in lines)
        fast = b"".join(sounder.uart_read(line, 4800, 38400) for line in lines)
        self.assertTrue(set(slow) & {13, 10}, "no line end")
        runs = {(1 << n) - 1 for n in range(9)}
        self.assertTrue(all(b in runs or 255 - b in runs for b in fast), fast)


def run_replay(lines, options, read):
    """Runs the simulator on a log of these lines, paced fast at 115200 baud
    once a reader is there, with the options given; read(its first line of
    output) takes what arrives. Returns what read returned, the exit code
    and the standard error."""
    with tempfile.TemporaryDirectory() as folder:
        log = Path(folder) / "log.nmea"
        log.write_text("\n".join(lines) + "\n")
        proc = subprocess.Popen([sys.executable, str(SIMULATOR), "--replay", str(log), "--pace", "fast",
                                 "--baud", "115200", "--wait-reader", *options],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            got = read(proc.stdout.readline().decode().strip())
            _, err = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    return got, proc.returncode, err.decode()


class PseudoTerminal(unittest.TestCase):
    def test_lines_arrive_byte_for_byte_with_cr_lf(self):
        lines = sounder.read_log(DATA / "realworld-depth-sentences.nmea")
        expected = b"".join(line.encode("latin-1") + b"\r\n" for line in lines)
        with sounder.Sounder() as line:
            reader = os.open(line.path, os.O_RDONLY | os.O_NOCTTY)
            try:
                line.write_lines(lines)
                got = sounder.read_up_to(reader, len(expected))
                self.assertTrue(line.drain(30))
            finally:
                os.close(reader)
            self.assertEqual(got, expected)
            self.assertEqual((line.lines_sent, line.bytes_sent), (len(lines), len(expected)))
            self.assertAlmostEqual(line.last_depth, 6.29)

    def test_log_lines_end_at_cr_or_lf_only(self):
        with tempfile.TemporaryDirectory() as folder:
            log = Path(folder) / "log.nmea"
            log.write_bytes(b"$A\r\n\r\n  \n$B\x85\x1cC\r$D\xff\n$E")
            lines = sounder.read_log(log)
        self.assertEqual(lines, ["$A", "$B\x85\x1cC", "$D\xff", "$E"])
        with sounder.Sounder() as line:
            line.write_lines(lines)
            self.assertEqual(sounder.read_up_to(line.slave, line.bytes_sent), b"$A\r\n$B\x85\x1cC\r\n$D\xff\r\n$E\r\n")

    def test_command_replays_a_log_and_reports(self):
        lines = ["$SDDBT,7.7,f,2.3,M,1.3,F*05", "", "$SDDPT,5.3,0.4,*79", "\\c:1438489697*00\\$IIDPT,1.26,,*77"]
        expected = b"".join(l.encode() + b"\r\n" for l in lines if l)

        def read(path):
            self.assertTrue(path.startswith("/dev/pts/"), path)
            reader = os.open(path, os.O_RDONLY | os.O_NOCTTY)
            try:
                return sounder.read_up_to(reader, len(expected))
            finally:
                os.close(reader)

        got, code, err = run_replay(lines, [], read)
        self.assertEqual(got, expected)
        self.assertEqual(code, 0)
        self.assertIn(f"lines sent: 3, bytes sent: {len(expected)}, last depth: 1.26 m", err)

    def test_a_sounder_at_its_own_rate_is_read_only_at_that_rate(self):
        """The reader's speed is seen from the master; at any other speed the
        reader gets what its UART would make of the line."""
        sent = sounder.dbt(3.05).encode() + sounder.LINE_END
        for speed in sounder.BAUD_RATES:
            with self.subTest(speed=speed), sounder.Sounder(4800, sounder_baud=38400) as line:
                reader = os.open(line.path, os.O_RDWR | os.O_NOCTTY)
                try:
                    attrs = termios.tcgetattr(reader)
                    attrs[4] = attrs[5] = getattr(termios, f"B{speed}")
                    termios.tcsetattr(reader, termios.TCSANOW, attrs)
                    self.assertEqual(line.reader_speed(), speed)
                    line.write_bytes(sent)
                    got = sounder.read_up_to(reader, line.bytes_sent)
                finally:
                    os.close(reader)
                self.assertEqual(got, sent if speed == 38400 else sounder.uart_read(sent, 38400, speed))
                self.assertEqual((line.bytes_sent, line.garbled), (len(got), 0 if speed == 38400 else len(sent)))

    def test_command_runs_a_sounder_at_its_own_rate(self):
        proc = subprocess.Popen([sys.executable, str(SIMULATOR), "--sounder-baud", "9600", "--count", "3",
                                 "--pace", "unpaced", "--wait-reader"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            path = proc.stdout.readline().decode().strip()
            reader = os.open(path, os.O_RDWR | os.O_NOCTTY)
            try:
                attrs = termios.tcgetattr(reader)
                attrs[4] = attrs[5] = termios.B4800
                termios.tcsetattr(reader, termios.TCSANOW, attrs)
                got = b""
                while proc.poll() is None:
                    got += sounder.read_up_to(reader, 1000, 0.5)
            finally:
                os.close(reader)
            _, err = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertTrue(got)
        self.assertEqual(readable_sentences(got), [])
        self.assertEqual(proc.returncode, 0)
        self.assertRegex(err.decode(), r"lines sent: 3, bytes sent: \d+, last depth: .*, garbled at a wrong rate: \d+")

    def test_command_reports_bad_input(self):
        cases = [
            (["--replay", "/nonexistent/log.nmea"], 1, "sounder: "),
            (["--kinds", "DBS"], 2, "'DBS' is not one of DBT, DPT"),
            (["--talkers", "S"], 2, "a talker is two letters"),
            (["--rate", "0"], 2, "must be above 0"),
            (["--udp", "0"], 2, "a port from 1 to 65535, not 0"),
            (["--tcp", "65536"], 2, "a port from 0 to 65535, not 65536"),
            (["--udp", "10110", "--tcp", "10110"], 2, "not allowed with argument"),
            (["--tcp", "0", "--sounder-baud", "9600"], 2, "not allowed with argument"),
            (["--udp", "10110", "--wait-reader"], 2, "--wait-reader cannot tell"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                done = subprocess.run([sys.executable, str(SIMULATOR), *args], capture_output=True, timeout=60)
                self.assertEqual(done.returncode, code)
                self.assertIn(message, done.stderr.decode())


def wire(lines) -> list[bytes]:
    return [line.encode("latin-1") + sounder.LINE_END for line in lines]


def connect(port: int) -> socket.socket:
    connection = socket.create_connection((sounder.LOCALHOST, port), timeout=10)
    connection.settimeout(10)
    return connection


def receive(connection, count: int) -> bytes:
    """count bytes, or fewer when the stream ends first."""
    data = b""
    for _ in range(count):
        chunk = connection.recv(count - len(data))
        data += chunk
        if not chunk or len(data) >= count:
            break
    return data


def receive_to_end(connection) -> bytes:
    """Everything until the server ends the stream."""
    data = b""
    for _ in range(10000):
        chunk = connection.recv(65536)
        if not chunk:
            return data
        data += chunk
    raise AssertionError("the stream did not end")


class Gateways(unittest.TestCase):
    LINES = sounder.read_log(DATA / "realworld-depth-sentences.nmea")

    def setUp(self):
        self.first, self.later = self.LINES[:20], self.LINES[20:]

    def test_udp_sends_each_line_as_one_datagram(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as receiver:
            receiver.bind((sounder.LOCALHOST, 0))
            receiver.settimeout(10)
            port = receiver.getsockname()[1]
            with sounder.UdpSounder(port) as feed:
                self.assertEqual(feed.name, f"udp:127.0.0.1:{port}")
                feed.write_lines(self.LINES)
                got = [receiver.recv(65536) for _ in self.LINES]
            self.assertEqual(got, wire(self.LINES))
            self.assertEqual((feed.lines_sent, feed.bytes_sent), (len(self.LINES), sum(map(len, got))))
            self.assertAlmostEqual(feed.last_depth, 6.29)
            self.assertIn(f"lines sent: {len(self.LINES)}, bytes sent: {sum(map(len, got))}", feed.summary())

    def test_tcp_writes_each_line_to_every_client_connected(self):
        with sounder.TcpSounder() as server:
            self.assertEqual(server.name, f"tcp:127.0.0.1:{server.port}")
            self.assertNotEqual(server.port, 0)
            server.write_line(self.first[0])  # nobody connected: lost
            with connect(server.port) as a, connect(server.port) as b:
                self.assertTrue(server.wait_for_clients(2))
                server.write_lines(self.first[1:])
                expected = b"".join(wire(self.first[1:]))
                self.assertEqual(receive(a, len(expected)), expected)
                self.assertEqual(receive(b, len(expected)), expected)
                a.close()
                self.assertTrue(server.wait_for_clients(1), "a client that left is still counted")
                server.write_lines(self.later)
                expected = b"".join(wire(self.later))
                self.assertEqual(receive(b, len(expected)), expected)
                server.close()
                self.assertEqual(receive_to_end(b), b"")
        sent = self.LINES[1:]
        self.assertEqual((server.lines_sent, server.lines_dropped), (len(sent), 1))
        self.assertEqual(server.bytes_sent, len(b"".join(wire(sent))), "bytes count once, not once a client")
        self.assertIn(f"lines sent: {len(sent)}, ", server.summary())
        self.assertIn("dropped with no client: 1", server.summary())

    def test_tcp_dropped_clients_see_the_end_and_new_ones_get_later_lines(self):
        with sounder.TcpSounder() as server:
            port = server.port
            with connect(port) as a:
                self.assertTrue(server.wait_for_clients(1))
                server.write_lines(self.first)
                server.drop_clients()
                self.assertEqual(server.clients(), 0)
                self.assertEqual(receive_to_end(a), b"".join(wire(self.first)))
            with connect(port) as early:  # not yet taken in by the server
                server.drop_clients()
                with connect(port) as b:
                    self.assertTrue(server.wait_for_clients(1))
                    server.write_lines(self.later)
                    server.drop_clients()
                    self.assertEqual(receive_to_end(b), b"".join(wire(self.later)))
                self.assertEqual(receive_to_end(early), b"")
            self.assertEqual(server.port, port)
            self.assertEqual(server.lines_sent, len(self.LINES))

    def test_tcp_server_down_refuses_connections_and_comes_back_on_its_port(self):
        with sounder.TcpSounder() as server:
            port = server.port
            with connect(port) as a:
                self.assertTrue(server.wait_for_clients(1))
                server.stop_listening()
                self.assertEqual(receive_to_end(a), b"")
            with self.assertRaises(ConnectionRefusedError):
                connect(port).close()
            server.write_lines(self.first)
            self.assertEqual((server.lines_sent, server.lines_dropped), (0, len(self.first)))
            # The port's closed connections linger in TIME_WAIT; the server binds it again all the same.
            server.listen_again()
            self.assertEqual(server.port, port)
            with connect(port) as b:
                self.assertTrue(server.wait_for_clients(1))
                server.write_lines(self.later)
                expected = b"".join(wire(self.later))
                self.assertEqual(receive(b, len(expected)), expected)
            self.assertEqual(server.lines_sent, len(self.later))

    def test_command_sends_the_seeded_passage_as_datagrams(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as receiver:
            receiver.bind((sounder.LOCALHOST, 0))
            receiver.settimeout(10)
            port = receiver.getsockname()[1]
            done = subprocess.run([sys.executable, str(SIMULATOR), "--udp", str(port), "--seed", "7",
                                   "--count", "5", "--pace", "unpaced"], capture_output=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stdout.decode().splitlines()[0], f"udp:127.0.0.1:{port}")
            got = [receiver.recv(65536) for _ in range(5)]
        self.assertEqual(got, wire(itertools.islice(sounder.simulated_lines(7), 5)))
        self.assertIn(f"lines sent: 5, bytes sent: {sum(map(len, got))}", done.stderr.decode())

    def test_command_serves_a_replay_to_a_tcp_client(self):
        lines = ["$SDDBT,7.7,f,2.3,M,1.3,F*05", "$SDDPT,5.3,0.4,*79", "\\c:1438489697*00\\$IIDPT,1.26,,*77"]
        expected = b"".join(wire(lines))

        def read(first):
            match = re.fullmatch(r"tcp:127\.0\.0\.1:(\d+)", first)
            self.assertIsNotNone(match, first)
            self.assertNotEqual(match.group(1), "0")
            with connect(int(match.group(1))) as client:
                return receive_to_end(client)

        got, code, err = run_replay(lines, ["--tcp", "0"], read)
        self.assertEqual(got, expected)
        self.assertEqual(code, 0)
        self.assertIn(f"lines sent: 3, bytes sent: {len(expected)}, last depth: 1.26 m, dropped with no client: 0", err)


if __name__ == "__main__":
    unittest.main()
