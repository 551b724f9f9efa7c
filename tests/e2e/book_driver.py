"""The real kartoteka in an 80 x 25 pane of its own tmux server, as the tests
of the whole program drive it: keys in, the screen out, the files on disk.

The program runs under run_recorded.py, so that its exit code and process id
are known even after the terminal has been closed, and a file-size limit can
be set on it. Every wait is bounded and fails at once, with the last screen,
when the program has ended.

    book = Kartoteka(test, folder)
    book.wait_for_main_screen()
    book.press("5")
    test.assertEqual(book.wait_for_end(), 0)

A test file runs its tests with `run_tests()`, given `--program PATH`.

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

from book_screens import (CONFIG_FAILED, FAREWELL, KEY_WAIT_AFTER_RECORD, LABELS, MAIN_MENU,
                          MAIN_MENU_ROW, QUESTION, SAVING_CONFIG, SEARCH_TERM)
from tmux_harness import TmuxSession

PROGRAM = None  # set by run_tests from --program
TOOLS = {}      # further paths given to run_tests, by option name
RECORDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_recorded.py")

# Start-up plays two chimes, the main screen one more, a failure's tone
# lasts half a second, exit's chime and pause three seconds.
SCREEN_TIMEOUT = 15


class Kartoteka:
    """One run of the program started in `folder`; `env`: variables added for
    it; `file_size_limit`: bytes no file of the program may grow beyond;
    `after_exit`: shell text the pane runs once the program has ended;
    `terminal`: the pane's TERM; `before_start`: shell text the pane runs
    first, and `starting`: what the test does meanwhile, called with the
    tmux session before the program is waited for."""

    def __init__(self, test, folder, env=None, file_size_limit=None, after_exit="",
                 terminal="tmux-256color", before_start="", starting=None):
        self.scratch = tempfile.mkdtemp(prefix="kartoteka-run-")
        test.addCleanup(shutil.rmtree, self.scratch, True)
        self.status_path = os.path.join(self.scratch, "status")
        self.pid_path = os.path.join(self.scratch, "pid")
        limit = "-" if file_size_limit is None else str(file_size_limit)
        command = [sys.executable, RECORDER, self.status_path, self.pid_path, limit, PROGRAM]
        self.session = TmuxSession(command, cwd=folder, env=env or {}, after_exit=after_exit,
                                   terminal=terminal, before_start=before_start)
        test.addCleanup(self.close)
        self.hung_up = False
        if starting is not None:
            starting(self.session)
        self.pid = self._wait_for_pid()

    def _wait_for_pid(self):
        deadline = time.monotonic() + SCREEN_TIMEOUT
        while not os.path.exists(self.pid_path):
            if self.session.has_ended():
                raise AssertionError(f"the program did not start (exit code {self.session.exit_code()}):\n"
                                     f"{self.session.capture()}")
            if time.monotonic() > deadline:
                raise AssertionError(f"the program did not start:\n{self.session.capture()}")
            time.sleep(0.02)
        with open(self.pid_path) as pid_file:
            return int(pid_file.read())

    # ---- Keys ----

    def press(self, *keys):
        """tmux key names: "5", "Enter", "BSpace", "C-c"."""
        self.session.send_keys(*keys)

    def type_text(self, text):
        """Types `text` literally, as typed in the terminal (UTF-8)."""
        self.session.send_text(text)

    def type_line(self, text):
        """Types `text` literally and ends it with Enter."""
        if text:
            self.session.send_text(text)
        self.session.send_keys("Enter")

    # ---- Screen ----

    def capture(self):
        return self.session.capture()

    def display(self, format_text):
        """A tmux format of the pane, e.g. "#{cursor_flag}"."""
        return self.session.display(format_text)

    def wait_for_text(self, text, timeout=SCREEN_TIMEOUT):
        return self.session.wait_for_text(text, timeout)

    def wait_for_screen(self, condition, what, timeout=SCREEN_TIMEOUT):
        return self.session.wait_for(condition, timeout, what)

    def wait_for_main_screen(self, timeout=SCREEN_TIMEOUT):
        """The main screen, once its menu is drawn to the last row."""
        return self.wait_for_screen(lambda s: s.row(MAIN_MENU_ROW).rstrip() == MAIN_MENU,
                                    "the main screen", timeout)

    # ---- Screens walked through ----

    def type_record(self, values):
        """At the entry screen: the values of the 11 fields, each once its
        label shows (missing ones left empty); gives the screen at the key wait."""
        values = list(values) + [""] * (len(LABELS) - len(values))
        for label, value in zip(LABELS, values):
            self.wait_for_screen(lambda s, label=label: s.find(label.rstrip()) is not None,
                                 f"the label {label!r}")
            if value:
                self.type_text(value)
            self.press("Enter")
        return self.wait_for_text(KEY_WAIT_AFTER_RECORD)

    def search_for(self, term):
        """From the main screen: search, the term; gives the screen at the
        question whether to go on."""
        self.press("3")
        self.wait_for_text(SEARCH_TERM)
        self.type_line(term)
        return self.wait_for_text(QUESTION)

    def leave(self, test, config_saved=True):
        """From the main screen: "5", the farewell after the save of
        "konfig.dtb" with its outcome as said, exit code 0."""
        self.wait_for_text(MAIN_MENU)
        self.press("5")
        screen = self.wait_for_text(FAREWELL)
        test.assertIn(SAVING_CONFIG, screen)
        test.assertEqual(CONFIG_FAILED in screen, not config_saved, str(screen))
        test.assertEqual(self.wait_for_end(), 0)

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

    def running(self):
        return self.recorded_exit() is None

    def wait_for_end(self, timeout=SCREEN_TIMEOUT):
        """The program's exit code (minus the signal number that ended it)."""
        deadline = time.monotonic() + timeout
        while (code := self.recorded_exit()) is None:
            if not self.hung_up and self.session.has_ended():
                # The pane's command ended without recording the program's end.
                code = self.recorded_exit()
                if code is not None:
                    break
                raise AssertionError(f"the recorder ended with exit code {self.session.exit_code()} "
                                     f"and no end recorded; the screen:\n{self.capture()}")
            if time.monotonic() > deadline:
                screen = "" if self.hung_up else f"; the screen:\n{self.capture()}"
                raise AssertionError(f"the program did not end within {timeout} s{screen}")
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


def run_tests(*path_options):
    """unittest.main for a test file run as `file.py --program PATH`; each of
    `path_options` ("--tone-segments") is one more path it needs, kept in
    TOOLS under its name ("tone_segments")."""
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    for option in path_options:
        parser.add_argument(option, required=True)
    arguments, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(arguments.program)
    for option in path_options:
        name = option.lstrip("-").replace("-", "_")
        TOOLS[name] = os.path.abspath(getattr(arguments, name))
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
