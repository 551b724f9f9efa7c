"""Runs a terminal program on a pseudo-terminal of its own and records every
byte it writes to the terminal, with the time it came.

Where tmux shows what a program drew, this shows what it sent: how many bytes
an idle screen costs, which sequences went out, and what happens when the
terminal goes away. A wait for output fails at once when the program has
ended without writing what was waited for.

Python 3 standard library only.
"""

import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import threading
import time


def _make_controlling_terminal():
    # Runs in the child after setsid(): standard input becomes its terminal.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def _environment(changes):
    merged = {**os.environ, **changes}
    return {name: value for name, value in merged.items() if value is not None}


class PtyProgram:
    """One program on a pseudo-terminal; the test side holds the master."""

    def __init__(self, command, env=None, width=80, height=25, controlling=True):
        """`env`: variables added for the program, None removes one;
        `controlling`: whether the terminal becomes the program's controlling
        terminal (closing it then sends SIGHUP); without, closing it only ends
        the program's input."""
        self._master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", height, width, 0, 0))
        self._output = bytearray()
        self._lock = threading.Lock()
        self._stop = threading.Event()
        try:
            self.process = subprocess.Popen(
                command, stdin=slave, stdout=slave, stderr=slave,
                env=_environment(env or {}), start_new_session=True,
                preexec_fn=_make_controlling_terminal if controlling else None)
        finally:
            os.close(slave)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        # Polls, so that closing the terminal never waits on a read in progress.
        while not self._stop.is_set():
            ready, _, _ = select.select([self._master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self._master, 65536)
            except OSError:
                return
            if not data:
                return
            with self._lock:
                self._output += data

    # ---- Output ----

    def output(self):
        with self._lock:
            return bytes(self._output)

    def wait_for_output(self, text, timeout=10):
        """Waits until `text` (bytes) has been written; returns all output."""
        deadline = time.monotonic() + timeout
        while True:
            ended = self._has_ended()
            if text in (output := self.output()):
                return output
            if ended:
                raise AssertionError(f"{self._end_report()} before writing {text!r}")
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {text!r}; output ends {output[-300:]!r}")
            time.sleep(0.02)

    def wait_for_quiet(self, most_checks=500):
        """Waits until the running program sleeps waiting for input with all
        it wrote read here: two checks in a row, 20 ms apart, find it asleep
        in a poll, nothing unread on the terminal and the output unchanged.
        Counted in checks, so that a busy machine only makes it slower."""
        quiet_checks, size = 0, -1
        for _ in range(most_checks):
            if self._has_ended():
                raise AssertionError(f"{self._end_report()} instead of waiting quietly")
            now = len(self.output())
            quiet = self._waits_for_input() and self._nothing_unread() and now == size
            quiet_checks = quiet_checks + 1 if quiet else 0
            if quiet_checks == 2:
                return
            size = now
            time.sleep(0.02)
        raise AssertionError(f"the program did not settle to wait for input in {most_checks} checks "
                             f"(it waits in {self._wait_channel()!r}); output ends {self.output()[-300:]!r}")

    def _wait_channel(self):
        try:
            with open(f"/proc/{self.process.pid}/wchan") as wchan:
                return wchan.read()
        except OSError:
            return ""

    def _waits_for_input(self):
        """Asleep in poll, ppoll or select: the program's wait for a key."""
        channel = self._wait_channel()
        return "poll" in channel or "select" in channel

    def _nothing_unread(self):
        unread = bytearray(4)
        try:
            fcntl.ioctl(self._master, termios.FIONREAD, unread)
        except OSError:
            return True
        return struct.unpack("i", bytes(unread))[0] == 0

    def _has_ended(self):
        """True once the program has ended and what it wrote has been read."""
        if self.process.poll() is None:
            return False
        # The reader stops at the end of the terminal's output.
        self._reader.join(timeout=2)
        return True

    def _end_report(self):
        return (f"the program ended with exit code {self.process.returncode}; "
                f"output ends {self.output()[-300:]!r}")

    # ---- Input and the terminal ----

    def write(self, data):
        os.write(self._master, data)

    def close_terminal(self):
        """Closes the master side: the terminal is gone."""
        if not self._stop.is_set():
            self._stop.set()
            self._reader.join()
            os.close(self._master)

    # ---- The process ----

    def cpu_seconds(self):
        """User and system processor time the program has used so far."""
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def signal(self, number):
        self.process.send_signal(number)

    def wait(self, timeout=10):
        """The exit code; fails if the program has not ended in time."""
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end; output ends {self.output()[-300:]!r}")
        # What it wrote last may still be unread: the reader ends once the
        # terminal reports its end (no program holds it any more).
        self._reader.join(timeout)
        return code

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        self.close_terminal()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
