"""Network sources under Wine: the simulator serving sentences by UDP to
127.0.0.1 and as a TCP server on 127.0.0.1, Bathyra's Port field naming
them, and the stand-in host's log read as for the serial road."""

import socket

from harness import TIMEOUT_SCALE, check, check_equal, control_ids, poll, sounder, sounding, wine_test
from test_road import FORM, configure, launch, press, recorded, sent_depths, wait_depths_settled

IDS = control_ids()


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def udp_listening(port):
    """Whether a socket is bound to the UDP port on every interface, from the
    kernel's table: what is sent before the listener binds is lost."""
    wanted = f"00000000:{port:04X}"
    with open("/proc/net/udp") as table:
        return any(line.split()[1] == wanted for line in list(table)[1:])


def status(case):
    return case.control_text(FORM, IDS["LineStatus"])


def numbered(n):
    return sounder.dpt(n / 100, decimals=2)


@wine_test(timeout=240)
def test_udp_and_tcp_deliver_the_depths_of_the_serial_road(case):
    """The recorded sentences give the host the same depths by either network
    source as by the serial line (the expected depths are the serial road's)."""
    sentences = recorded()
    expected = [d for _, d in sentences if d is not None]
    launch(case)
    udp_port = free_udp_port()
    with sounder.TcpSounder(0) as tcp:
        for text, feed in ((f"udp:{udp_port}", lambda: sounder.UdpSounder(udp_port)),
                           (f"tcp:127.0.0.1:{tcp.port}", lambda: tcp)):
            before = len(sent_depths(case))
            configure(case, text, "4800")
            press(case, "bStart")
            line = feed()
            if line is tcp:
                check(tcp.wait_for_clients(1, 20 * TIMEOUT_SCALE), "Bathyra to connect")
            else:
                poll(lambda: udp_listening(udp_port), 10 * TIMEOUT_SCALE, "Bathyra to listen")
            for sentence, _ in sentences:
                line.write_line(sentence)
            poll(lambda: len(sent_depths(case)) - before >= len(expected), 30 * TIMEOUT_SCALE,
                 f"the depths by {text}")
            wait_depths_settled(case)
            check_equal(sent_depths(case)[before:], expected, f"depths by {text}")
            press(case, "bStop")
            if line is not tcp:
                line.close()


@wine_test(timeout=240)
def test_a_tcp_server_that_goes_and_comes_back_gives_depths_again_without_a_click(case):
    launch(case)
    with sounder.TcpSounder(0) as server:
        configure(case, f"tcp:127.0.0.1:{server.port}", "")
        press(case, "bStart")
        check(server.wait_for_clients(1, 20 * TIMEOUT_SCALE), "Bathyra to connect")
        with sounding(lambda n: server.write_line(numbered(n)), 0.1):
            poll(lambda: len(sent_depths(case)) >= 5, 20 * TIMEOUT_SCALE, "depths over TCP")
            server.stop_listening()
            poll(lambda: "; connection" in case.caption(FORM), 5 * TIMEOUT_SCALE, "the lost connection in the title")
            print(f"# title meanwhile: {case.caption(FORM)!r}")
            before = len(sent_depths(case))
            server.listen_again()
            poll(lambda: len(sent_depths(case)) >= before + 5, 20 * TIMEOUT_SCALE, "depths after the server's return")
        check("no data" not in case.caption(FORM), f"title {case.caption(FORM)!r}")
    sent = sent_depths(case)
    check_equal(sent, sorted(set(sent)), "depths in order, none twice, none joined from two sentences")
    check(all(round(d * 100) == d * 100 for d in sent), f"a depth no sentence carried: {sent}")


@wine_test(timeout=120)
def test_texts_that_name_nothing_open_nothing(case):
    launch(case)
    for port, baud, words in (("abc", "4800", 'The port "abc" is not a COM port.'),
                              ("1", "14400", 'The baud rate "14400" is not one of the rates offered.'),
                              ("tcp:", "4800", 'The network source "tcp:" names no port.')):
        configure(case, port, baud)
        case.probe("click", FORM, IDS["bStart"])
        box = case.message_box()
        check(words in box.text, f"the box for {port!r}, {baud!r}: {box.text!r}")
    check_equal([c.short() for c in case.host_calls()], [], "host calls")
