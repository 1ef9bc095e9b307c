#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows programs under wine, driven from the Linux side, against the Linux programs.

The door: the tests' own Windows board listens on 127.0.0.1, takes our connection, writes a
DOOR32.SYS with comm type 2 and the inherited socket, and runs the door, as Windows boards do. We
are the caller's telnet client: we read the greeting and the quote, press the key and hang up.
What the door sent, its 0xFF doubled back to one and the key prompt's frames (as many as the wait
took) set aside, must equal what the Linux door sends on pipes for the same settings, name,
clock and data. A hang-up at the key prompt ends the door within a second; telnet commands at
the prompt are no key. Comm type 0, a local logon, runs the door on the board's own standard
input and output. With --port the door connects back to us, as ENiGMA's socket mode wants: all of
it on that connection, nothing on the pseudo-terminal it was started on, and a hang-up ends it
within a second.

velmora-quotes: check as on Linux; import, which has no charset conversions on Windows, says so.

While a caller sits at the key prompt, setup saves VELMORA.INI and a data file is replaced as
setup and import replace theirs: the door holds neither open.

setup: keys on a pipe, the screen's bytes and the saved VELMORA.INI equal the Linux setup's; on
wine's console (made on a pseudo-terminal) its keys and Ctrl-C, and the screen a terminal shows
(through the Linux build's text_screen): wine's console keeps ANSI sequences as text, so setup
shows the one line that says a console with ANSI is needed. The console's code page 437 and
ANSI mode, in the platform's own test. --log's file: CR LF line ends.

    under_wine_test.py --wine-prefix DIR --door EXE --frozen-door EXE --setup EXE --quotes EXE
                       --board EXE --platform-test EXE --linux-door PATH --linux-setup PATH
                       --linux-quotes PATH --faketime LIBRARY --demo DIR --text-screen PATH
                       --replace EXE
"""

import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

IAC = 0xFF
FROZEN_CLOCK = "2026-12-24 03:51:00"
ODD_HOUR_CLOCK = "2027-03-01 13:05:09"

# The key prompt (door/key_prompt.cpp): its opening frame, the six frames it cycles through while
# it waits, and its erase, clear to the end of the row and reset.
OPENING_FRAME = b"\x1b[0;1;30m[ \x1b[0;35mh\x1b[1mi\x1b[37mt a key \x1b[30m]\x1b[13D"
FRAMES = [
    b"\x1b[30m[ \x1b[37mh\x1b[0;35mi\x1b[1mt \x1b[37ma key \x1b[30m]\x1b[13D",
    b"\x1b[30m[ \x1b[37mhi\x1b[0;35mt \x1b[1ma \x1b[37mkey \x1b[30m]\x1b[13D",
    b"\x1b[30m[ \x1b[37mhit \x1b[0;35ma \x1b[1mk\x1b[37mey \x1b[30m]\x1b[13D",
    b"\x1b[30m[ \x1b[37mhit a \x1b[0;35mk\x1b[1me\x1b[37my \x1b[30m]\x1b[13D",
    b"\x1b[30m[ \x1b[37mhit a k\x1b[0;35me\x1b[1my \x1b[30m]\x1b[13D",
    b"\x1b[30m[ \x1b[35mh\x1b[37mit a ke\x1b[0;35my \x1b[1;30m]\x1b[13D",
]
ERASE = b"  " + b"\b" * 21 + b" " * 11 + b"\x1b[44D\x1b[K\x1b[0m"
WAITING_FRAMES = re.compile(b"(?:" + b"|".join(re.escape(frame) for frame in FRAMES) + b")+")

# A quote with a 0xFF (CP437's no-break space) in it, which a raw telnet line must get doubled.
COMMAND_BYTE_QUOTES = (b"#All that glitters\xff is not gold.\n    -- Proverb\n"
                       b"#Still waters\xffrun deep.\n#")


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, what, ok, shown=b""):
        """shown: the bytes seen (their last 600 are printed), or a difference() text."""
        print(("ok    " if ok else "FAIL  ") + what, flush=True)
        if not ok:
            self.failures += 1
            if isinstance(shown, str):
                print(shown, flush=True)
            elif shown:
                print("      got: %r" % (shown[-600:],), flush=True)


CONTROL_NAMES = ("NUL SOH STX ETX EOT ENQ ACK BEL BS HT LF VT FF CR SO SI DLE DC1 DC2 DC3 DC4 NAK "
                 "SYN ETB CAN EM SUB ESC FS GS RS US").split()
SEQUENCE_NAMES = {"m": "SGR", "H": "CUP", "f": "CUP", "J": "ED", "K": "EL", "A": "CUU", "B": "CUD",
                  "C": "CUF", "D": "CUB", "s": "SCP", "u": "RCP", "n": "DSR"}
SEQUENCE = re.compile(rb"\x1b\[(\??)([0-9;]*)([@-~])")


def readable_tokens(data):
    """(offset, text) for each thing a reader sees in CP437 bytes: a glyph, a control byte by its
    name, an escape sequence by its name and parameters."""
    tokens, at = [], 0
    while at < len(data):
        found = SEQUENCE.match(data, at)
        if found:
            private, values, final = (part.decode() for part in found.groups())
            name = ("DECSET ?" if final == "h" else "DECRST ?" if final == "l" else "CSI ?") \
                if private else SEQUENCE_NAMES.get(final, "CSI " + final) + (" " if values else "")
            tokens.append((at, "\u27e8%s%s\u27e9" % (name, values)))
            at = found.end()
            continue
        byte = data[at]
        if byte < 0x20 or byte == 0x7F:
            text = "\u27e8%s\u27e9" % (CONTROL_NAMES[byte] if byte < 0x20 else "DEL")
        elif byte == 0xFF:
            text = "\u27e8FF\u27e9"
        else:
            text = bytes([byte]).decode("cp437")
        tokens.append((at, text))
        at += 1
    return tokens


def difference(expected, seen, context=40):
    """Where the bytes seen first differ from those expected, and both around it, readable."""
    at = 0
    while at < min(len(expected), len(seen)) and expected[at] == seen[at]:
        at += 1
    start, end = max(0, at - context), at + context

    def window(data):
        tokens = readable_tokens(data)
        shown = "\u2026" if start > 0 else ""
        for number, (offset, text) in enumerate(tokens):
            following = tokens[number + 1][0] if number + 1 < len(tokens) else len(data)
            if following > start and offset < end:
                shown += ("\u25b6" if offset <= at < following else "") + text
        return shown + ("\u25b6\u27e8end\u27e9" if at >= len(data) else
                        "\u2026" if end < len(data) else "")
    return ("      the bytes differ first at byte %d (%d expected, %d seen); around it:\n"
            "      expected: %s\n      seen:     %s" % (at, len(expected), len(seen),
                                                     window(expected), window(seen)))


def without_waiting_frames(data):
    """The door's bytes with the frames between the prompt's opening frame and its erase taken
    out: how many there are is how long the key took."""
    start = data.find(OPENING_FRAME)
    if start < 0:
        return data
    middle_start = start + len(OPENING_FRAME)
    end = data.find(ERASE, middle_start)
    if end < 0:
        return data
    middle = data[middle_start:end]
    if middle and not WAITING_FRAMES.fullmatch(middle):
        return data  # something other than frames: leave it to show in the comparison
    return data[:middle_start] + data[end:]


def undoubled(data):
    """A raw telnet line's bytes as the caller's client shows them: IAC IAC is one 0xFF. Any
    other IAC is a command the door had no business sending, and is left in to be seen."""
    return data.replace(b"\xff\xff", b"\xff")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def make_door_directory(work, name, settings, demo, quotes=None):
    directory = os.path.join(work, name)
    os.makedirs(directory)
    for data_file in ("VELMORA.0", "VELMORA.1"):
        shutil.copy(os.path.join(demo, data_file), directory)
    if quotes is not None:
        with open(os.path.join(directory, "VELMORA.0"), "wb") as out:
            out.write(quotes)
    with open(os.path.join(directory, "VELMORA.INI"), "w") as out:
        out.write(settings)
    return directory


def write_door32(directory, comm_type, caller):
    with open(os.path.join(directory, "DOOR32.SYS"), "wb") as out:
        out.write(b"%d\r\n0\r\n38400\r\nVelmora Test Board 1.0\r\n1\r\n%s\r\n%s\r\n10\r\n60\r\n"
                  b"1\r\n1\r\n" % (comm_type, caller, caller))


class Wine:
    def __init__(self, prefix):
        self.environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")

    def start(self, program, arguments, directory, clock=None, **pipes):
        environment = dict(self.environment)
        if clock:
            environment["VELMORA_FROZEN_CLOCK"] = clock
        return subprocess.Popen(["wine", program] + arguments, cwd=directory, env=environment,
                                **pipes)


class Board:
    """The Windows board with one caller: us."""

    def __init__(self, wine, board, door, directory, caller, comm_type=2, clock=None, options=()):
        self.process = wine.start(board, [door, windows_path(directory), caller, str(comm_type)] +
                                  list(options),
                                  directory, clock, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        self.said = b""
        line = self.read_line(30)
        match = re.fullmatch(rb"port (\d+)", line)
        if not match:
            raise RuntimeError("the board said %r" % line)
        self.sock = socket.create_connection(("127.0.0.1", int(match.group(1))), timeout=10)
        self.received = bytearray()
        self.closed = False

    def read_line(self, seconds):
        """One line of what the board says on its standard output (the door's bytes come first on
        a local logon); empty when none comes in time."""
        deadline = time.monotonic() + seconds
        while b"\n" not in self.said:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return b""
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                return b""
            self.said += chunk
        line, self.said = self.said.split(b"\n", 1)
        return line.rstrip(b"\r")

    def door_ended(self, seconds):
        """The door's exit code once the board says the door ended, or None."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            line = self.read_line(deadline - time.monotonic())
            match = re.search(rb"door ended (\d+)$", line)
            if match:
                return int(match.group(1))
            if not line:
                break
        return None

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while not self.closed:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                return
            try:
                chunk = self.sock.recv(65536)
            except ConnectionError:
                chunk = b""
            if not chunk:
                self.closed = True
                return
            self.received += chunk

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while text not in self.received and not self.closed and time.monotonic() < deadline:
            self.pump(min(0.1, deadline - time.monotonic()))
        return text in self.received

    def wait_closed(self, seconds=20):
        deadline = time.monotonic() + seconds
        while not self.closed and time.monotonic() < deadline:
            self.pump(deadline - time.monotonic())
        return self.closed

    def type(self, keys):
        self.sock.sendall(keys)

    def hang_up(self):
        self.sock.close()
        self.closed = True

    def finish(self):
        if self.process.poll() is None:
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if not self.closed:
            self.sock.close()


def linux_door_bytes(arguments, directory, comm_type, caller, clock, key):
    """What the Linux door sends on pipes under faketime for a DOOR32.SYS of this comm type,
    the key typed once its prompt is up."""
    write_door32(directory, comm_type, caller)
    environment = dict(os.environ, TZ="UTC", LC_ALL="C", LD_PRELOAD=arguments.faketime,
                       FAKETIME=clock, FAKETIME_DONT_FAKE_MONOTONIC="1",
                       ASAN_OPTIONS="verify_asan_link_order=0")
    door = subprocess.Popen([arguments.linux_door, "DOOR32.SYS"], cwd=directory, env=environment,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    received = b""
    typed = False
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if not select.select([door.stdout], [], [], 0.1)[0]:
            continue
        chunk = os.read(door.stdout.fileno(), 65536)
        if not chunk:
            break
        received += chunk
        if key and not typed and OPENING_FRAME in received:
            door.stdin.write(key)
            door.stdin.flush()
            typed = True
    door.stdin.close()
    door.wait(timeout=20)
    return received, door.returncode


# The settings (fancy, pause after, time and date, clear before, pause before, colour shift,
# data files), the clock and the quotes of each logon, and whether the key prompt waits.
LOGONS = [
    ("plain with the time and the prompt", "0 1 1 0 0 1 2", FROZEN_CLOCK, None, True),
    ("plain at an odd hour", "0 1 1 0 0 0 2", ODD_HOUR_CLOCK, None, True),
    ("fancy with the time and the prompt", "1 1 1 1 0 1 2", FROZEN_CLOCK, None, True),
    ("fancy without the prompt", "1 0 1 1 0 0 2", ODD_HOUR_CLOCK, None, False),
    ("a quote with 0xFF in it", "0 1 0 0 0 0 1", FROZEN_CLOCK, COMMAND_BYTE_QUOTES, True),
]


def door_logons(checks, arguments, wine, work):
    for number, (what, settings, clock, quotes, prompt) in enumerate(LOGONS):
        directory = make_door_directory(work, "logon%d" % number, settings, arguments.demo, quotes)
        board = Board(wine, arguments.board, arguments.frozen_door, directory, b"JOHN MCDONALD",
                      clock=clock)
        if prompt:
            prompted = board.wait_for(OPENING_FRAME)
            checks.check(what + ": the key prompt comes", prompted, bytes(board.received))
            board.type(b"x")
        board.wait_closed()
        code = board.door_ended(20)
        board.finish()
        windows = bytes(board.received)
        linux, linux_code = linux_door_bytes(arguments, directory, 0, b"JOHN MCDONALD", clock,
                                             b"x" if prompt else b"")
        checks.check(what + ": the door ends with 0, as on Linux", code == 0 and linux_code == 0,
                     b"%r %r" % (code, linux_code))
        checks.check(what + ": the greeting names the caller", b"John McDonald" in windows,
                     windows)
        shown, expected = without_waiting_frames(undoubled(windows)), without_waiting_frames(linux)
        checks.check(what + ": the bytes equal the Linux door's", shown == expected,
                     difference(expected, shown))
        if quotes is not None:
            doubled = without_waiting_frames(linux).replace(b"\xff", b"\xff\xff")
            checks.check(what + ": every 0xFF leaves doubled",
                         b"\xff" in linux and without_waiting_frames(windows) == doubled, windows)


def hang_up_at_the_prompt(checks, arguments, wine, work):
    directory = make_door_directory(work, "hang-up", "0 1 0 0 0 0 2", arguments.demo)
    board = Board(wine, arguments.board, arguments.door, directory, b"ADA")
    checks.check("hang-up: the key prompt comes", board.wait_for(OPENING_FRAME),
                 bytes(board.received))
    checks.check("hang-up: the door waits at the prompt", board.door_ended(0.3) is None)
    board.hang_up()
    started = time.monotonic()
    code = board.door_ended(10)
    took = time.monotonic() - started
    board.finish()
    checks.check("hang-up: the door ends within a second (%.2f s)" % took,
                 code is not None and took < 1.0)


# What wine's console writes on a terminal as it draws: control sequences and carriage returns.
WINE_CONSOLE_DRAWING = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\r")


class ConnectingDoor:
    """A stand-in for ENiGMA's `io: socket`: we listen on a port the system picks, start the door
    on a pseudo-terminal that nobody else reads with --port and a DOOR32.SYS of comm type 2 and
    handle -1, and take its first connection as the caller's line."""

    def __init__(self, wine, door, directory):
        with open(os.path.join(directory, "DOOR32.SYS"), "wb") as out:
            out.write(b"2\r\n-1\r\n38400\r\nVelmora Test Board 1.0\r\n1\r\nADA\r\nADA\r\n"
                      b"10\r\n60\r\n1\r\n1\r\n")
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(30)
        self.terminal, terminal_end = pty.openpty()
        self.process = wine.start(door, ["--port=%d" % listener.getsockname()[1], "DOOR32.SYS"],
                                  directory, stdin=terminal_end, stdout=terminal_end,
                                  stderr=subprocess.DEVNULL)
        os.close(terminal_end)
        self.sock, _ = listener.accept()
        listener.close()
        self.received = bytearray()
        self.closed = False

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while text not in self.received and not self.closed and time.monotonic() < deadline:
            if not select.select([self.sock], [], [], 0.1)[0]:
                continue
            chunk = self.sock.recv(65536)
            self.closed = not chunk
            self.received += chunk
        return text in self.received

    def end_of_connection(self, seconds=10):
        """How the connection ended: "end of file", "reset", or None when it had not within
        seconds. What comes before the end is dropped."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not select.select([self.sock], [], [], 0.1)[0]:
                continue
            try:
                if not self.sock.recv(65536):
                    return "end of file"
            except ConnectionResetError:
                return "reset"
        return None

    def ended(self, seconds):
        """The door's exit code, or None when it has not ended within seconds."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def on_terminal(self):
        """Whatever the door wrote to its pseudo-terminal."""
        written = b""
        while select.select([self.terminal], [], [], 0.2)[0]:
            try:
                chunk = os.read(self.terminal, 65536)
            except OSError:
                break
            if not chunk:
                break
            written += chunk
        return written

    def finish(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.sock.close()
        os.close(self.terminal)


def connecting_back(checks, arguments, wine, work):
    for hang_up in (False, True):
        what = "--port, %s" % ("a hang-up" if hang_up else "a key")
        directory = make_door_directory(work, "port-%d" % hang_up, "0 1 0 0 0 0 2", arguments.demo)
        door = ConnectingDoor(wine, arguments.door, directory)
        checks.check(what + ": greeting and key prompt on the connection",
                     door.wait_for(OPENING_FRAME) and b"Ada" in door.received,
                     bytes(door.received))
        started = time.monotonic()
        if hang_up:
            door.sock.shutdown(socket.SHUT_RDWR)
        else:
            door.sock.sendall(b"x")
        code = door.ended(20)
        took = time.monotonic() - started
        if hang_up:
            checks.check(what + ": the door ends within a second (%.2f s)" % took,
                         code is not None and took < 1.0)
        else:
            checks.check(what + ": the door ends well (%s)" % code, code == 0)
            # The key is taken before the close: an orderly end, not a reset that could throw
            # away what the board has not read yet.
            end = door.end_of_connection()
            checks.check(what + ": the connection ends in an end of file (%s)" % end,
                         end == "end of file")
        # wine draws its console on the terminal (the cursor shown and hidden, a row cleared
        # when the console layer looks at the screen at start): none of it is the door's text.
        terminal = door.on_terminal()
        checks.check(what + ": nothing of the door's on the terminal",
                     WINE_CONSOLE_DRAWING.sub(b"", terminal) == b"", terminal)
        door.finish()


def telnet_commands_at_the_prompt(checks, arguments, wine, work):
    directory = make_door_directory(work, "telnet", "0 1 0 0 0 0 2", arguments.demo)
    board = Board(wine, arguments.board, arguments.door, directory, b"ADA")
    checks.check("telnet: the key prompt comes", board.wait_for(OPENING_FRAME),
                 bytes(board.received))
    # No operation, are-you-there, an option request and a terminal-type subnegotiation.
    board.type(bytes([IAC, 241, IAC, 246, IAC, 253, 1, IAC, 250, 24, 0]) + b"ANSI" +
               bytes([IAC, 240]))
    before = len(board.received)
    board.pump(0.6)
    still_waiting = ERASE not in board.received and not board.closed
    checks.check("telnet: commands at the prompt are no key", still_waiting,
                 bytes(board.received))
    checks.check("telnet: the prompt goes on after them",
                 WAITING_FRAMES.search(bytes(board.received[before:])) is not None)
    board.type(bytes([IAC, IAC]))
    checks.check("telnet: IAC IAC is a key", board.wait_for(ERASE), bytes(board.received))
    board.wait_closed()
    code = board.door_ended(20)
    board.finish()
    checks.check("telnet: the door ends with 0", code == 0, b"%r" % code)


def flood_at_the_prompt(checks, arguments, wine, work):
    """A caller who sends telnet commands without end, or opens a subnegotiation and never closes
    it, is idle all the same: the door ends at the idle limit. The bound is generous; bench/flood
    measures how soon on Linux."""
    idle = 5
    for what, flood in (("IAC NOP flood", bytes([IAC, 241]) * 4096),
                        ("endless IAC SB", bytes([IAC, 250, 24]) + b"ab" * 4096)):
        directory = make_door_directory(work, "flood-" + what.split()[1], "0 1 0 0 0 0 2",
                                        arguments.demo)
        board = Board(wine, arguments.board, arguments.door, directory, b"ADA",
                      options=["--idle=%d" % idle])
        checks.check(what + ": the key prompt comes", board.wait_for(OPENING_FRAME),
                     bytes(board.received))
        started = time.monotonic()
        board.sock.setblocking(False)
        code = None
        while code is None and time.monotonic() - started < 60:
            try:
                board.sock.send(flood)
            except (BlockingIOError, ConnectionError):
                pass
            board.pump(0.01)
            code = board.door_ended(0.01)
        took = time.monotonic() - started
        board.finish()
        checks.check("%s: the door ends at the idle limit (%.2f s after %d s)" % (what, took, idle),
                     code == 0 and took < idle + 10, b"%r" % code)


def replaced_at_the_prompt(checks, arguments, wine, work):
    directory = make_door_directory(work, "replaced", "0 1 0 0 0 0 1", arguments.demo)
    board = Board(wine, arguments.board, arguments.door, directory, b"ADA")
    checks.check("replaced: the key prompt comes", board.wait_for(OPENING_FRAME),
                 bytes(board.received))
    _, code, saved = run_setup(["wine", arguments.setup], directory, b"1q", wine.environment)
    checks.check("replaced: setup saves VELMORA.INI meanwhile (%r)" % saved,
                 code == 0 and saved == b"1 1 0 0 0 0 1", b"%r" % code)
    new_quotes = b"#One.\n#Two.\n#"
    replaced = subprocess.run(["wine", arguments.replace, "VELMORA.0", new_quotes.decode()],
                              cwd=directory, env=wine.environment, stderr=subprocess.PIPE,
                              timeout=30)
    with open(os.path.join(directory, "VELMORA.0"), "rb") as data:
        now = data.read()
    checks.check("replaced: VELMORA.0 is replaced meanwhile",
                 replaced.returncode == 0 and now == new_quotes, replaced.stderr + now[:80])
    checks.check("replaced: nothing else is left beside them",
                 sorted(os.listdir(directory)) == ["DOOR32.SYS", "VELMORA.0", "VELMORA.1",
                                                   "VELMORA.INI"],
                 b" ".join(name.encode() for name in sorted(os.listdir(directory))))
    board.type(b" ")
    code = board.door_ended(10)
    board.finish()
    checks.check("replaced: the door then ends with 0", code == 0, b"%r" % code)


def local_logon(checks, arguments, wine, work):
    directory = make_door_directory(work, "local", "1 1 1 1 0 1 2", arguments.demo)
    board = Board(wine, arguments.board, arguments.frozen_door, directory, b"JOHN MCDONALD",
                  comm_type=0, clock=FROZEN_CLOCK)
    # The door's bytes come on the board's own standard output, its keys from its input.
    deadline = time.monotonic() + 20
    while OPENING_FRAME not in board.said and time.monotonic() < deadline:
        if select.select([board.process.stdout], [], [], 0.1)[0]:
            board.said += os.read(board.process.stdout.fileno(), 65536)
    board.process.stdin.write(b"x")
    board.process.stdin.flush()
    # Everything until the board ends: the door's bytes, then the board's last line.
    while time.monotonic() < deadline:
        if select.select([board.process.stdout], [], [], 0.1)[0]:
            chunk = os.read(board.process.stdout.fileno(), 65536)
            if not chunk:
                break
            board.said += chunk
    board.finish()
    local_bytes, _, ending = board.said.rpartition(b"door ended ")
    code = int(ending) if ending.strip().isdigit() else None
    linux, _ = linux_door_bytes(arguments, directory, 0, b"JOHN MCDONALD", FROZEN_CLOCK, b"x")
    checks.check("local logon: the door ends with 0", code == 0, b"%r" % code)
    shown, expected = without_waiting_frames(local_bytes), without_waiting_frames(linux)
    checks.check("local logon: the bytes on standard output equal the Linux door's",
                 shown == expected, difference(expected, shown))
    checks.check("local logon: nothing comes on the socket", not board.received,
                 bytes(board.received))


# Keys for setup and the VELMORA.INI it starts from: the menu's toggles, the typed data-file
# count, the save, and Ctrl-C.
SETUP_RUNS = [
    ("toggles and save", "1 1 1 1 0 1 2", b"135Q"),
    ("a typed file count", "0 0 0 0 0 0 1", b"7 12\rQ"),
    ("keys that are no menu key", "1 1 1 1 0 1 2", b"x9\x1b[A2q"),
    ("every toggle twice", "0 1 0 1 0 1 3", b"112233445566Q"),
]


def run_setup(command, directory, keys, environment):
    process = subprocess.run(command, cwd=directory, env=environment, input=keys,
                             stdout=subprocess.PIPE, timeout=30)
    with open(os.path.join(directory, "VELMORA.INI"), "rb") as saved:
        return process.stdout, process.returncode, saved.read()


def setup_runs(checks, arguments, wine, work):
    linux_environment = dict(os.environ, LC_ALL="C", LANG="C")
    for number, (what, settings, keys) in enumerate(SETUP_RUNS):
        results = []
        for side in ("windows", "linux"):
            directory = os.path.join(work, "setup%d-%s" % (number, side))
            os.makedirs(directory)
            with open(os.path.join(directory, "VELMORA.INI"), "w") as out:
                out.write(settings)
            command = ["wine", arguments.setup] if side == "windows" else [arguments.linux_setup]
            results.append(run_setup(command, directory, keys,
                                     wine.environment if side == "windows" else
                                     linux_environment))
        (windows, windows_code, windows_saved), (linux, linux_code, linux_saved) = results
        checks.check("setup, %s: saves what the Linux setup saves (%r)" % (what, windows_saved),
                     windows_code == linux_code and windows_saved == linux_saved,
                     b"%r %r %r" % (windows_code, linux_code, linux_saved))
        checks.check("setup, %s: the screen's bytes equal the Linux setup's" % what,
                     windows == linux, difference(linux, windows))


def quotes_runs(checks, arguments, wine, work):
    """velmora-quotes check says what the Linux one says, on the shipped quotes and on a data file
    with faults; import has no charset conversions on Windows and says so."""
    for what, broken in (("the shipped quotes", None), ("a data file with faults",
                                                         b"no marks at all\n\x07")):
        results = []
        for side in ("windows", "linux"):
            directory = make_door_directory(work, "quotes-%s-%s" % (side, len(what)),
                                            "1 1 1 1 0 1 2", arguments.demo, broken)
            command = (["wine", arguments.quotes] if side == "windows" else
                       [arguments.linux_quotes])
            process = subprocess.run(command + ["check", "."], cwd=directory,
                                     env=wine.environment, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, timeout=30)
            results.append((process.returncode, process.stdout, process.stderr))
        checks.check("velmora-quotes check, %s: says what the Linux one says" % what,
                     results[0] == results[1], b"%r" % (results,))
    directory = os.path.join(work, "import")
    os.makedirs(directory)
    with open(os.path.join(directory, "fortunes"), "wb") as out:
        out.write(b"One.\n%\nTwo.\n")
    process = subprocess.run(["wine", arguments.quotes, "import", "-o", "VELMORA.0", "fortunes"],
                             cwd=directory, env=wine.environment, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=30)
    told = process.stdout + process.stderr
    checks.check("velmora-quotes import: not available on Windows, said with what to do instead, "
                 "nothing made",
                 process.returncode == 1 and b"import: not available on Windows" in told
                 and b"velmora-quotes check" in told and b"Function not implemented" not in told
                 and not os.path.exists(os.path.join(directory, "VELMORA.0")), told)


def help_runs(checks, arguments, wine, work):
    """velmora.exe --help states Windows' facts: raw telnet by default, the debugger output,
    setup.exe."""
    process = subprocess.run(["wine", arguments.door, "--help"], cwd=work, env=wine.environment,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=30)
    help_text = process.stdout
    checks.check("velmora.exe --help: Windows' own facts",
                 process.returncode == 0 and b"--telnet=board" in help_text and
                 b"(default: raw)" in help_text and b"debugger output" in help_text and
                 b"setup.exe" in help_text and b"journalctl" not in help_text and
                 b"./setup" not in help_text, help_text)


def log_file_runs(checks, arguments, wine, work):
    """--log's file takes each failure as a line of a Windows text file: CR LF after it."""
    directory = make_door_directory(work, "log", "1 1 1 1 0 1 2", arguments.demo)
    for run in range(2):
        subprocess.run(["wine", arguments.door, "--log=failures.log", "NOBODY.TXT"],
                       cwd=directory, env=wine.environment, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, timeout=30)
    with open(os.path.join(directory, "failures.log"), "rb") as log:
        logged = log.read()
    lines = logged.split(b"\r\n")
    checks.check("--log: two failures, two lines, each ended by CR LF",
                 len(lines) == 3 and lines[2] == b"" and
                 all(b"\n" not in line and b"\r" not in line and b"NOBODY.TXT" in line
                     for line in lines[:2]), logged)


def on_the_console(wine, program, arguments, directory, keys, locale="C.UTF-8", ready=None):
    """A program on wine's console, which wine makes on a terminal: a pseudo-terminal of 80 x 25
    here. The keys go one at a time, as typed, once the terminal has shown ready. What the
    terminal showed (as UTF-8) and the exit status."""
    child, terminal = pty.fork()
    if child == 0:
        os.chdir(directory)
        os.execvpe("wine", ["wine", program] + arguments,
                   dict(wine.environment, TERM="xterm", LC_ALL=locale))
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    shown = b""

    def pump(seconds, until=None):
        nonlocal shown
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not (until and until in shown):
            if select.select([terminal], [], [], 0.05)[0]:
                try:
                    shown += os.read(terminal, 65536)
                except OSError:
                    return

    pump(20, ready)
    # The program switches the console to its key mode right after; a key typed before that
    # would be echoed.
    pump(1 if ready else 0)
    for key in keys:
        os.write(terminal, bytes([key]))
        pump(0.3)
    pump(10)
    _, status = os.waitpid(child, 0)
    os.close(terminal)
    return shown.decode("utf-8", "replace"), os.waitstatus_to_exitcode(status)


# What a console that does not obey ANSI sequences shows instead of the program's screen.
NO_ANSI_LINE = "No ANSI on this console: Windows 10 or later, or Windows Terminal, is needed."


def terminal_rows(arguments, work, shown):
    """The rows a terminal (the Linux build's text_screen) shows for what a program wrote, by
    number, the empty ones left out."""
    capture = os.path.join(work, "capture")
    with open(capture, "wb") as out:
        out.write(shown.encode())
    screen = subprocess.run([arguments.text_screen, "--text", capture], stdout=subprocess.PIPE,
                            timeout=30, check=True).stdout.decode("utf-8", "replace")
    rows = {}
    for line in screen.splitlines():
        match = re.match(r"\s*(\d+)\|(.*)$", line)
        if match and match.group(2).strip():
            rows[int(match.group(1))] = match.group(2).rstrip()
    return rows


def setup_console_runs(checks, arguments, wine, work):
    directory = os.path.join(work, "console")
    os.makedirs(directory)
    for what, keys, code, saved in (("keys and save", b"1Q", 0, b"0 1 1 1 0 1 2"),
                                    ("Ctrl-C", b"\x03", 130, b"1 1 1 1 0 1 2")):
        with open(os.path.join(directory, "VELMORA.INI"), "w") as out:
            out.write("1 1 1 1 0 1 2")
        shown, exit_code = on_the_console(wine, arguments.setup, [], directory, keys,
                                          ready=NO_ANSI_LINE.encode())
        with open(os.path.join(directory, "VELMORA.INI"), "rb") as saved_file:
            contents = saved_file.read()
        checks.check("setup on the console, %s: exit %d, VELMORA.INI %r" % (what, code, saved),
                     exit_code == code and contents == saved,
                     b"%r %r" % (exit_code, contents))
        # wine's console takes the ANSI mode but keeps each sequence as text, which its terminal
        # then shows as it comes: setup says so on one line and draws nothing else.
        rows = terminal_rows(arguments, work, shown)
        checks.check("setup on the console, %s: the screen holds the one line on ANSI" % what,
                     rows == {1: NO_ANSI_LINE}, repr(rows).encode())
    # The door on that console: the text screen, whose words need no ANSI; a failure in words.
    # (The bytes are the Linux tests' to check: wine's console adds sequences of its own.)
    door_directory = make_door_directory(work, "console-door", "1 1 1 1 0 1 1", arguments.demo,
                                         b"#Be brief.#Be brief.")
    with open(os.path.join(door_directory, "CALLER.TXT"), "wb") as out:
        out.write(b"1\r\nJOHN MCDONALD\r\n")
    shown, exit_code = on_the_console(wine, arguments.door, ["CALLER.TXT"], door_directory, b"x",
                                      ready=b"[ hit a key ]")
    rows = terminal_rows(arguments, work, shown)
    checks.check("the door on the console: the text screen, ended by a key, exit 0",
                 exit_code == 0 and "Velmora v4.0 by Tarvik" in rows.values() and
                 "Your quote for this logon, John McDonald." in rows.values() and
                 "Be brief." in rows.values() and "[ hit a key ]" in rows.values() and
                 NO_ANSI_LINE not in rows.values(), repr((exit_code, rows)).encode())
    shown, exit_code = on_the_console(wine, arguments.door, ["NOBODY.TXT"], door_directory, b"")
    rows = terminal_rows(arguments, work, shown)
    checks.check("the door on the console, no caller file: the failure in words, exit 1",
                 exit_code == 1 and any("NOBODY.TXT" in row for row in rows.values()) and
                 NO_ANSI_LINE not in rows.values(), repr((exit_code, rows)).encode())
    # In a Russian locale wine's console starts on code page 866.
    shown, exit_code = on_the_console(wine, arguments.platform_test,
                                      ["--gtest_filter=ConsoleScreen.*"], directory, b"",
                                      "ru_RU.UTF-8")
    # wine's console redraws what it shows: its own sequences come between the letters.
    letters = re.sub("\x1b\\[[0-9;?]*[A-Za-z]", "", shown)
    checks.check("the console is in code page 437 and its ANSI mode",
                 exit_code == 0 and "PASSED" in letters and "SKIPPED" not in letters,
                 shown.encode())


def main():
    parser = argparse.ArgumentParser()
    for option in ("wine-prefix", "door", "frozen-door", "setup", "quotes", "board",
                   "platform-test", "linux-door", "linux-setup", "linux-quotes", "faketime",
                   "demo", "text-screen", "replace"):
        parser.add_argument("--" + option, required=True)
    arguments = parser.parse_args()
    wine = Wine(arguments.wine_prefix)
    # wine's own services, started by the first program in a prefix, would hold that program's
    # pipes open for as long as they run: they are made sure of here, on /dev/null.
    booted = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-booted.sh")
    subprocess.run(["sh", booted, shutil.which("wine")], env=wine.environment, timeout=60,
                   check=True)
    checks = Checks()
    work = tempfile.mkdtemp(prefix="velmora-wine-")
    try:
        door_logons(checks, arguments, wine, work)
        hang_up_at_the_prompt(checks, arguments, wine, work)
        telnet_commands_at_the_prompt(checks, arguments, wine, work)
        connecting_back(checks, arguments, wine, work)
        flood_at_the_prompt(checks, arguments, wine, work)
        replaced_at_the_prompt(checks, arguments, wine, work)
        local_logon(checks, arguments, wine, work)
        setup_runs(checks, arguments, wine, work)
        setup_console_runs(checks, arguments, wine, work)
        quotes_runs(checks, arguments, wine, work)
        log_file_runs(checks, arguments, wine, work)
        help_runs(checks, arguments, wine, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % checks.failures)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
