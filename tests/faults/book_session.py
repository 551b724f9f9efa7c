"""The real kartoteka in a pane of its own tmux server (tests/e2e), run
through run_recorded.py, so that its exit code and process id are known even
after the terminal has been closed, and a file-size limit can be set on it.

    book = Kartoteka(test, folder)
    book.wait_for_text(MAIN_MENU)
    book.press("5")
    test.assertEqual(book.wait_for_end(), 0)

Python 3 standard library only.
"""

import argparse
import os
import resource
import signal
import sys
import tempfile
import shutil
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from tmux_harness import TmuxSession  # noqa: E402

PROGRAM = None  # set by run_tests from --program
RECORDER = os.path.join(HERE, "run_recorded.py")

# Texts that show where the program stands.
MAIN_MENU = "5 - Ukoncenie programu"
KEY_WAIT_AFTER_RECORD = "Stlacte nieco..."
FAREWELL = "dakuje za pouzitie programu"

# Start-up plays two chimes, the main screen one more, a failure's tone
# lasts half a second, exit's chime and pause three seconds.
SCREEN_TIMEOUT = 15


class Kartoteka:
    """One run of the program in `folder`, in an 80 x 25 pane."""

    def __init__(self, test, folder, file_size_limit=None):
        self.scratch = tempfile.mkdtemp(prefix="kartoteka-run-")
        test.addCleanup(shutil.rmtree, self.scratch, True)
        self.status_path = os.path.join(self.scratch, "status")
        self.pid_path = os.path.join(self.scratch, "pid")
        limit = "-" if file_size_limit is None else str(file_size_limit)
        command = [sys.executable, RECORDER, self.status_path, self.pid_path, limit, PROGRAM]
        self.session = TmuxSession(command, cwd=folder, env={"SDL_AUDIODRIVER": "dummy"})
        test.addCleanup(self.close)
        self.pid = self._wait_for_pid()
        self.hung_up = False

    def _wait_for_pid(self):
        deadline = time.monotonic() + SCREEN_TIMEOUT
        while not os.path.exists(self.pid_path):
            if time.monotonic() > deadline:
                raise AssertionError(f"the program did not start:\n{self.session.capture()}")
            time.sleep(0.02)
        with open(self.pid_path) as pid_file:
            return int(pid_file.read())

    # ---- Keys and screen ----

    def press(self, *keys):
        self.session.send_keys(*keys)

    def type_line(self, text):
        """Types `text` literally and ends it with Enter."""
        if text:
            self.session.send_text(text)
        self.session.send_keys("Enter")

    def capture(self):
        return self.session.capture()

    def wait_for_text(self, text, timeout=SCREEN_TIMEOUT):
        return self.session.wait_for_text(text, timeout)

    def wait_for_screen(self, condition, what, timeout=SCREEN_TIMEOUT):
        return self.session.wait_for(condition, timeout, what)

    def running(self):
        return self.recorded_exit() is None

    # ---- Faults from outside ----

    def send_signal(self, signal_number):
        os.kill(self.pid, signal_number)

    def hang_up(self):
        """Closes the terminal: the tmux server and with it the pane go."""
        self.hung_up = True
        self.session.close()

    def set_file_size_limit(self, size):
        """From now on no file of the program may grow beyond `size` bytes."""
        resource.prlimit(self.pid, resource.RLIMIT_FSIZE, (size, resource.RLIM_INFINITY))

    # ---- End ----

    def recorded_exit(self):
        try:
            with open(self.status_path) as status:
                return int(status.read())
        except FileNotFoundError:
            return None

    def wait_for_end(self, timeout=SCREEN_TIMEOUT):
        """The program's exit code (minus the signal number that ended it)."""
        deadline = time.monotonic() + timeout
        while (code := self.recorded_exit()) is None:
            if time.monotonic() > deadline:
                screen = "" if self.hung_up else f"; the screen:\n{self.capture()}"
                raise AssertionError(f"the program did not end{screen}")
            time.sleep(0.02)
        return code

    def terminal_settings(self, when):
        """`stty -a` in the pane "before" or "after" the program, once the
        pane's shell has recorded both."""
        self.session.wait_for_exit(SCREEN_TIMEOUT)
        return self.session.stty(when)

    def close(self):
        if self.recorded_exit() is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.session.close()


def leave_normally(test, book):
    """From the main screen: "5", the farewell, exit code 0."""
    book.wait_for_text(MAIN_MENU)
    book.press("5")
    book.wait_for_text(FAREWELL)
    test.assertEqual(book.wait_for_end(), 0)


def run_tests():
    """unittest.main for a test file run as `file.py --program PATH`."""
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    arguments, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(arguments.program)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
