#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The telnet node as docs/boards.md sets it up, end to end on 127.0.0.1: socat hands each
connection to velmora-telnet --connection, which runs Debian's inetutils telnetd on it, which
runs velmora-telnet from the door directory on a pseudo-terminal. Run as root, velmora-telnet
starts as root and the door runs as nobody, as under a root inetd. A scripted client logs on negotiating as BBS terminals do or refusing every
option, and ends the name with CR LF, CR NUL or LF. Each logon must greet the caller by the clean name,
keep the key prompt waiting until one key, deliver the prompt's closing erase as the door's last
bytes and a 0xFF of the quote doubled; a hang-up at the prompt ends the door. velmora-node on a
bare TCP socket refuses to run the door. A node refuses root as the board's user, and a root
node a door directory that the board's user can write, with one line to the caller.

    velmora_telnet_test.py SCRIPTS-DIRECTORY DOOR [PART]

PART is one client behaviour (negotiating_crlf ... refusing_lf), utf8, bare_socket, root_user
or owned_directory; without it every part runs, one after the other. Each part has a door
directory and a node of its own, so that parts can run side by side.

Exit 77 (skipped) when telnetd or socat is missing, except with CI=true: there they must be;
owned_directory is skipped when not run as root.
"""

import functools
import os
import pwd
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

TELNETD = "/usr/sbin/telnetd"
SKIPPED = 77

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31
TTYPE_SEND, TTYPE_IS = 1, 0

# The end of the key prompt (door/key_prompt.cpp): its erase, then clear to the end of the row
# and reset the attributes.
ERASE = b"  " + b"\b" * 21 + b" " * 11 + b"\x1b[44D" + b"\x1b[K" + b"\x1b[0m"
FRAME_END = b"\x1b[13D"
OPENING_FRAME = b"\x1b[0;1;30m[ \x1b[0;35mh\x1b[1mi\x1b[37mt a key \x1b[30m]" + FRAME_END
QUOTE = b"All that glitters\xff is not gold.\n    -- Proverb\n"
QUOTE_LINE = b"All that glitters\xff is not gold."
GREETING = re.compile(rb"\x1b\[[0-9;]*m([^\x1b]*)'s quote for this logon is,")


class Client:
    """A telnet client that either opens with what a BBS terminal asks for (terminal type,
    window size 80x25, the server's echo, no go-ahead, binary both ways) and agrees to those,
    or asks for nothing and refuses every option, as a plain network virtual terminal."""

    def __init__(self, port, negotiates):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.sock.settimeout(0.05)
        self.negotiates = negotiates
        self.data = bytearray()  # what the server sent, telnet commands taken out
        self.closed = False
        self.state = "data"
        self.pending = set()  # our requests the server has not answered yet
        self.enabled = set()  # (WILL or DO, option) in force
        if negotiates:
            for request in ((WILL, TTYPE), (WILL, NAWS), (DO, ECHO), (DO, SGA),
                            (WILL, BINARY), (DO, BINARY)):
                self.send_command(*request)
                self.pending.add(request)

    def send_command(self, command, option):
        self.sock.sendall(bytes([IAC, command, option]))

    def send_window_size(self):
        self.sock.sendall(bytes([IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]))

    def wants(self, command, option):
        """Whether the client agrees to the server's WILL or DO for the option."""
        if not self.negotiates:
            return False
        if command == WILL:
            return option in (ECHO, SGA, BINARY)
        return option in (TTYPE, NAWS, SGA, BINARY)

    def answer(self, command, option):
        ours = {DO: WILL, DONT: WILL, WILL: DO, WONT: DO}[command]
        yes, no = (WILL, WONT) if ours == WILL else (DO, DONT)
        key = (ours, option)
        if command in (DO, WILL):
            if key in self.pending:
                self.pending.discard(key)
                self.enabled.add(key)
            elif key not in self.enabled:
                if self.wants(command, option):
                    self.enabled.add(key)
                    self.send_command(yes, option)
                else:
                    self.send_command(no, option)
                    return
            if key == (WILL, NAWS):
                self.send_window_size()
        else:
            self.pending.discard(key)
            if key in self.enabled:
                self.enabled.discard(key)
                self.send_command(no, option)

    def subnegotiation(self, body):
        if body[:2] == bytes([TTYPE, TTYPE_SEND]):
            self.sock.sendall(bytes([IAC, SB, TTYPE, TTYPE_IS]) + b"ANSI-BBS" + bytes([IAC, SE]))

    def take(self, chunk):
        for byte in chunk:
            if self.state == "data":
                if byte == IAC:
                    self.state = "command"
                else:
                    self.data.append(byte)
            elif self.state == "command":
                if byte == IAC:
                    self.data.append(byte)
                    self.state = "data"
                elif byte in (DO, DONT, WILL, WONT):
                    self.command = byte
                    self.state = "option"
                elif byte == SB:
                    self.body = bytearray()
                    self.state = "sub"
                else:
                    self.state = "data"
            elif self.state == "option":
                self.state = "data"
                self.answer(self.command, byte)
            elif self.state == "sub":
                if byte == IAC:
                    self.state = "sub-iac"
                else:
                    self.body.append(byte)
            elif self.state == "sub-iac":
                if byte == SE:
                    self.subnegotiation(bytes(self.body))
                    self.state = "data"
                else:
                    self.body.append(byte)
                    self.state = "sub"

    def pump(self, seconds):
        """Takes what the server sends for the given time; False once it has closed."""
        deadline = time.monotonic() + seconds
        while not self.closed and time.monotonic() < deadline:
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                chunk = b""
            if not chunk:
                self.closed = True
            self.take(chunk)
        return not self.closed

    def wait_for(self, text, seconds=15):
        deadline = time.monotonic() + seconds
        while text not in self.data and time.monotonic() < deadline and self.pump(0.05):
            pass
        return text in self.data

    def wait_closed(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.pump(0.05):
            pass
        return self.closed

    def type(self, keys):
        self.sock.sendall(keys.replace(b"\xff", b"\xff\xff"))

    def hang_up(self):
        self.sock.close()


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, what, ok, shown=b""):
        if ok:
            self.passed += 1
            return
        self.failed += 1
        print(f"FAIL: expected: {what}")
        if shown:
            print(f"--- seen instead, the last of what the client got: {bytes(shown)[-1500:]!r}")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listening(port):
    """Whether something listens on the TCP port (state 0A in /proc/net/tcp)."""
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[1].endswith(f":{port:04X}") and fields[3] == "0A":
                return True
    return False


# Started as root, velmora-telnet needs the board's user named: nobody here, who must reach the
# door directory.
BOARD_USER = "--user nobody\n" if os.geteuid() == 0 else ""


# A door directory with the door, velmora-node and velmora-telnet, and a second copy of
# velmora-telnet for UTF-8 callers: velmora-telnet-utf8, with --utf8 in its options file.
def make_door_directory(work, scripts, door):
    os.chmod(work, 0o755)
    directory = os.path.join(work, "door")
    os.mkdir(directory)
    shutil.copy(door, os.path.join(directory, "velmora"))
    for script, name in (("velmora-node", "velmora-node"), ("velmora-telnet", "velmora-telnet"),
                         ("velmora-telnet", "velmora-telnet-utf8")):
        shutil.copy(os.path.join(scripts, script), os.path.join(directory, name))
        os.chmod(os.path.join(directory, name), 0o755)
    with open(os.path.join(directory, "velmora-telnet.options"), "w") as file:
        file.write(BOARD_USER)
    # No line end after the last option: it counts all the same.
    with open(os.path.join(directory, "velmora-telnet-utf8.options"), "w") as file:
        file.write("# UTF-8 callers\n" + BOARD_USER + "--utf8")
    # Two marks around each copy of the one quote, so that every position picks it.
    with open(os.path.join(directory, "VELMORA.0"), "wb") as quotes:
        quotes.write(b"#" + QUOTE + b"#" + QUOTE)
    # Plain style, the key prompt after the quote, one data file.
    with open(os.path.join(directory, "VELMORA.INI"), "w") as settings:
        settings.write("0 1 0 0 0 0 1")
    return directory


def one_cpu():
    """Keeps the node on one processor. There telnetd runs only after the door has gone, and a
    door that left at once would lose its last bytes every time, not now and then."""
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


class Node:
    """The documented recipe: socat TCP-LISTEN:PORT,reuseaddr,fork
    EXEC:'DOOR-DIRECTORY/velmora-telnet --connection',nofork (bound to 127.0.0.1 here), on one
    processor; or, direct, the earlier one, which has socat start telnetd itself:
    EXEC:'/usr/sbin/telnetd -h -E DOOR-DIRECTORY/velmora-telnet',nofork."""

    def __init__(self, directory, login, direct=False):
        self.directory = directory
        self.port = free_port()
        program = (f"{TELNETD} -h -E {directory}/{login}" if direct
                   else f"{directory}/{login} --connection")
        self.process = subprocess.Popen(
            ["socat", f"TCP-LISTEN:{self.port},bind=127.0.0.1,reuseaddr,fork",
             f"EXEC:{program},nofork"],
            stdin=subprocess.DEVNULL, preexec_fn=one_cpu)
        deadline = time.monotonic() + 10
        while not listening(self.port) and time.monotonic() < deadline:
            time.sleep(0.05)

    def doors(self):
        """The ids of the doors of this node that are running. Under qemu-user (an ARM build
        run here) a door's /proc/PID/exe names the emulator, which maps the door's file."""
        door = os.path.join(self.directory, "velmora")
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                program = os.readlink(f"/proc/{pid}/exe")
                if program != door and os.path.basename(program).startswith("qemu-"):
                    with open(f"/proc/{pid}/maps") as maps:
                        if any(line.endswith(" " + door + "\n") for line in maps):
                            program = door
                if program == door:
                    found.append(int(pid))
            except OSError:
                pass
        return found

    def stop(self):
        self.process.terminate()
        self.process.wait()


def still_running(pids):
    """Those of the processes that have not ended (a zombie has ended)."""
    running = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if not stat.read().rsplit(") ", 1)[-1].startswith("Z"):
                    running.append(pid)
        except OSError:
            pass
    return running


def door_end(work, directory):
    """What the door writes after the key prompt's last frame, run on a pipe with a key
    waiting: the erase, and whatever follows it up to the exit."""
    caller_file = os.path.join(work, "CHAIN.TXT")
    with open(caller_file, "w") as file:
        file.write("1\nada lovelace\n")
    shown = subprocess.run([os.path.join(directory, "velmora"), caller_file], cwd=directory,
                           input=b"x", stdout=subprocess.PIPE, timeout=30).stdout
    return shown[shown.rfind(FRAME_END) + len(FRAME_END):]


def log_on(node, negotiates, line_end, name=b"ada lovelace"):
    client = Client(node.port, negotiates)
    ok = client.wait_for(b"Your name: ")
    if ok:
        client.type(name + line_end)
        ok = client.wait_for(OPENING_FRAME)
    return client, ok


def greeted_as(data):
    found = GREETING.search(data)
    return found.group(1) if found else None


# The client behaviours: negotiating as a BBS terminal, or refusing every option and asking for
# none, times the three line ends.
CASES = [(f"{style}_{end_name}", negotiates, line_end)
         for style, negotiates in (("negotiating", True), ("refusing", False))
         for end_name, line_end in (("crlf", b"\r\n"), ("crnul", b"\r\0"), ("lf", b"\n"))]


def run_logons(case, negotiates, line_end, checks, node, end):
    checks.check(f"the door ends its prompt with the erase (got {end!r})", end.startswith(ERASE))
    # A logon that one key ends.
    client, ok = log_on(node, negotiates, line_end)
    checks.check(f"{case}: name prompt, then the key prompt", ok, client.data)
    if not ok:
        client.hang_up()
        return
    checks.check(f"{case}: greets Ada Lovelace (got {greeted_as(client.data)!r})",
                 greeted_as(client.data) == b"Ada Lovelace", client.data)
    checks.check(f"{case}: the line end echoes as no ^@ or ^M",
                 b"^@" not in client.data and b"^M" not in client.data, client.data)
    checks.check(f"{case}: 0xFF of the quote arrives doubled, as itself",
                 QUOTE_LINE in client.data, client.data)
    client.pump(1.0)
    checks.check(f"{case}: the prompt still waits after 1 s",
                 ERASE not in client.data and not client.closed, client.data)
    client.type(b"x")
    closed = client.wait_closed(5)
    checks.check(f"{case}: one key ends the logon", closed, client.data)
    checks.check(f"{case}: the erase and the rest of the door's end arrive",
                 client.data.endswith(end), client.data)
    client.hang_up()

    # A caller who hangs up at the prompt.
    client, ok = log_on(node, negotiates, line_end)
    doors = node.doors()
    checks.check(f"{case}: one door waits at the prompt (doors {doors})",
                 ok and len(doors) == 1, client.data)
    client.hang_up()
    deadline = time.monotonic() + 3
    while still_running(doors) and time.monotonic() < deadline:
        time.sleep(0.05)
    checks.check(f"{case}: a hang-up at the prompt ends the door within 3 s",
                 not still_running(doors))


# A UTF-8 name typed on the node whose options hold --utf8: the caller file is CP437, and the
# door with --utf8 shows it as UTF-8 again.
def run_utf8_logon(checks, node, _end):
    client, ok = log_on(node, True, b"\r\0", name="josé".encode())
    checks.check("utf8: name prompt, then the key prompt", ok, client.data)
    checks.check(f"utf8: greets José (got {greeted_as(client.data)!r})",
                 greeted_as(client.data) == "José".encode(), client.data)
    # The door had --utf8 too: all it sent is UTF-8, where CP437 box bytes would not be.
    try:
        client.data.decode("utf-8")
        utf8 = True
    except UnicodeDecodeError:
        utf8 = False
    checks.check("utf8: the door's output is UTF-8", utf8, client.data)
    client.hang_up()


# velmora-node handed a TCP connection as inetd gives it (the socket on descriptors 0, 1 and 2),
# or with only standard input the socket: it says on the line that a telnet server must front
# it, exits 2, and never runs the door, though its command line names the caller.
def run_bare_socket(checks, scripts, directory):
    families = [("ipv4", socket.AF_INET, "127.0.0.1")]
    if socket.has_ipv6:
        families.append(("ipv6", socket.AF_INET6, "::1"))
    for family_name, family, address in families:
        for layout in ("inetd", "stdin_only"):
            case = f"bare_{family_name}_{layout}"
            try:
                listener = socket.socket(family, socket.SOCK_STREAM)
                listener.bind((address, 0))
            except OSError:
                print(f"note: no {family_name} on this machine; {case} not run")
                continue
            listener.listen(1)
            caller = socket.create_connection(listener.getsockname()[:2], timeout=10)
            line, _ = listener.accept()
            listener.close()
            outputs = ([line, line, line] if layout == "inetd"
                       else [line, subprocess.PIPE, subprocess.PIPE])
            node = subprocess.Popen(
                [os.path.join(scripts, "velmora-node"), directory, "1", "ada", "lovelace"],
                stdin=outputs[0], stdout=outputs[1], stderr=outputs[2])
            line.close()
            try:
                stdout, stderr = node.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                node.kill()
                stdout, stderr = node.communicate()
            received = bytearray()
            caller.settimeout(5)
            while True:
                try:
                    chunk = caller.recv(65536)
                except OSError:
                    break
                if not chunk:
                    break
                received += chunk
            caller.close()
            checks.check(f"{case}: exit 2 (got {node.returncode})", node.returncode == 2)
            refusals = received.count(b"a telnet server must front the node")
            checks.check(f"{case}: the caller gets the one refusal line", refusals == 1
                         and received.endswith(b"\r\n") and received.count(b"\n") == 1,
                         received)
            checks.check(f"{case}: no door ran (nothing of a greeting)",
                         b"quote for this logon" not in received + (stdout or b""), received)
            if layout == "stdin_only":
                checks.check(f"{case}: the refusal on standard error ({stderr!r})",
                             b"a telnet server must front the node" in stderr)


def refused_with(checks, case, node, reason):
    """A caller who negotiates gets the one line of the refusal, and the end of the call."""
    client = Client(node.port, True)
    closed = client.wait_closed(10)
    line = bytes(client.data)
    checks.check(f"{case}: the connection ends", closed, line)
    checks.check(f"{case}: the caller gets the one line that says why ({reason})",
                 line.startswith(b"velmora-telnet: ") and reason.encode() in line
                 and line.endswith(b"\r\n") and line.count(b"\n") == 1, line)
    client.hang_up()


# root as the board's user, by name and by number, on the earlier recipe: the refusal comes from
# the login program, on telnetd's pseudo-terminal.
def run_root_user(checks, scripts, directory):
    for user in ("root", "0"):
        login = f"velmora-telnet-user{user}"
        shutil.copy(os.path.join(scripts, "velmora-telnet"), os.path.join(directory, login))
        with open(os.path.join(directory, login + ".options"), "w") as file:
            file.write(f"--user {user}\n")
        node = Node(directory, login, direct=True)
        try:
            refused_with(checks, f"root_user {user}", node,
                         f"the board's user '{user}' in {directory}/{login}.options is root")
        finally:
            node.stop()


# The door directory that the board's user owns, as install.sh --owner makes it: root would run
# what that user put there. The refusal comes before telnetd, on the connection itself.
def run_owned_directory(checks, _scripts, directory):
    os.chown(directory, pwd.getpwnam("nobody").pw_uid, -1)
    node = Node(directory, "velmora-telnet")
    try:
        refused_with(checks, "owned_directory", node,
                     f"as root it will not run {directory}/velmora-telnet: {directory} is "
                     "owned by nobody, not root")
        checks.check("owned_directory: no door ran", not node.doors())
    finally:
        node.stop()


def main():
    scripts, door = sys.argv[1], sys.argv[2]
    missing = [tool for tool, path in (("inetutils-telnetd", TELNETD),
                                       ("socat", shutil.which("socat")))
               if not path or not os.access(path, os.X_OK)]
    if missing:
        print(f"{' and '.join(missing)} not installed")
        if os.environ.get("CI") == "true":
            print("FAIL: the telnet node test needs them under CI")
            return 1
        print("SKIP")
        return SKIPPED

    # Each part: the node's login script and what it runs on it, or None and a part that makes
    # its own nodes.
    parts = {row[0]: ("velmora-telnet", functools.partial(run_logons, *row)) for row in CASES}
    parts["utf8"] = ("velmora-telnet-utf8", run_utf8_logon)
    parts["bare_socket"] = (None, run_bare_socket)
    parts["root_user"] = (None, run_root_user)
    parts["owned_directory"] = (None, run_owned_directory)
    chosen = sys.argv[3:] or list(parts)
    unknown = [part for part in chosen if part not in parts]
    if unknown:
        print(f"FAIL: no part named {unknown[0]}; the parts are {', '.join(parts)}")
        return 1
    if chosen == ["owned_directory"] and os.geteuid() != 0:
        print("owned_directory is a root node's refusal, and this is not root\nSKIP")
        return SKIPPED

    checks = Checks()
    for part in chosen:
        login, run = parts[part]
        with tempfile.TemporaryDirectory() as work:
            directory = make_door_directory(work, scripts, door)
            if login is None:
                if part != "owned_directory" or os.geteuid() == 0:
                    run(checks, scripts, directory)
                continue
            end = door_end(work, directory)
            node = Node(directory, login)
            try:
                if listening(node.port):
                    run(checks, node, end)
                else:
                    checks.check(f"socat listens on port {node.port}", False)
            finally:
                node.stop()
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
