"""A crash gives the terminal back: the address book and the console probe
in tmux, ended by a fault signal or an uncaught exception. The shell after
them finds its terminal in canonical mode with echo, the cursor shown, and
the exit status is the signal's.

    python3 test_crash_terminal.py --program build/bin/kartoteka \
        --probe build/tests/terminal/console_probe
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

from tmux_harness import TmuxSession

PROGRAM = None
PROBE = None

MENU_LAST_ROW = "5 - Ukoncenie programu"
PROMPT = "AFTER>"


def program_pid(session, program, timeout=10):
    """The process id of `program` running in the session's pane."""
    shell = int(session.display("#{pane_pid}"))
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(f"/proc/{shell}/task/{shell}/children") as listing:
            children = listing.read().split()
        for child in children:
            try:
                if os.path.realpath(f"/proc/{child}/exe") == os.path.realpath(program):
                    return int(child)
            except OSError:
                continue
        time.sleep(0.05)
    raise AssertionError(f"{program} is not running in the pane:\n{session.capture()}")


class CrashTest(unittest.TestCase):

    def assert_terminal_given_back(self, session, signal_number):
        self.assertEqual(session.wait_for_exit(), 128 + signal_number, str(session.capture()))
        after = session.stty("after").split()
        self.assertIn("icanon", after)
        self.assertIn("echo", after)
        self.assertEqual(session.stty("after"), session.stty("before"))
        self.assertEqual(session.display("#{cursor_flag}"), "1")
        # The shell's next output starts on a line of its own.
        screen = session.wait_for_text(PROMPT)
        self.assertTrue(any(row.startswith(PROMPT) for row in screen.rows), str(screen))


class AddressBookCrash(CrashTest):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kartoteka-crash-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        with open(os.path.join(self.folder, "konfig.dtb"), "wb") as f:
            f.write(b"ADRESY.ktk\r\n\r\n1\r\n")
        with open(os.path.join(self.folder, "ADRESY.ktk"), "wb") as f:
            f.write(b"--1\r\n")

    def test_fault_signals_at_the_main_screen(self):
        for signal_number in (signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE,
                              signal.SIGQUIT):
            with self.subTest(signal=signal_number.name):
                session = TmuxSession([PROGRAM], cwd=self.folder, after_exit=f"printf '{PROMPT}'")
                self.addCleanup(session.close)
                session.wait_for(lambda s: s.row(20).rstrip() == MENU_LAST_ROW, timeout=15,
                                 what="the main screen")
                self.assertEqual(session.display("#{cursor_flag}"), "0")
                os.kill(program_pid(session, PROGRAM), signal_number)
                self.assert_terminal_given_back(session, signal_number)


class ProbeCrash(CrashTest):

    def test_uncaught_exception(self):
        session = TmuxSession([PROBE], after_exit=f"printf '{PROMPT}'")
        self.addCleanup(session.close)
        session.wait_for_text("Waiting for a key")
        session.send_keys("F9")
        self.assert_terminal_given_back(session, signal.SIGABRT)
        # The C++ runtime's report comes after the terminal is back.
        self.assertIn("the probe crashes as asked", session.capture())


def main():
    global PROGRAM, PROBE
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True)
    arguments, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(arguments.program)
    PROBE = os.path.abspath(arguments.probe)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
