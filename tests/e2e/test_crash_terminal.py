"""A crash gives the terminal back: the address book and the console probe
in tmux, ended by a fault signal or an uncaught exception. The shell after
them finds its terminal in canonical mode with echo, the cursor shown, and
the exit status is the signal's.

    PYTHONPATH=tests/e2e python3 test_crash_terminal.py --program build/bin/kartoteka \
        --probe build/tests/terminal/console_probe
"""

import signal

import book_driver
from book_driver import Kartoteka
from test_kartoteka import AddressBookTest
from tmux_harness import TmuxSession

PROMPT = "AFTER>"


class CrashTest(AddressBookTest):

    def assert_terminal_given_back(self, session):
        session.wait_for_exit()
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
        super().setUp()
        self.write("konfig.dtb", b"ADRESY.ktk\r\n\r\n1\r\n")
        self.write("ADRESY.ktk", b"--1\r\n")

    def test_fault_signals_at_the_main_screen(self):
        for signal_number in (signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE,
                              signal.SIGQUIT):
            with self.subTest(signal=signal_number.name):
                book = Kartoteka(self, self.folder, after_exit=f"printf '{PROMPT}'")
                book.wait_for_main_screen()
                self.assertEqual(book.display("#{cursor_flag}"), "0")
                book.send_signal(signal_number)
                self.assertEqual(book.wait_for_end(), -signal_number, str(book.capture()))
                self.assert_terminal_given_back(book.session)


class ProbeCrash(CrashTest):

    def test_uncaught_exception(self):
        session = TmuxSession([book_driver.TOOLS["probe"]], after_exit=f"printf '{PROMPT}'")
        self.addCleanup(session.close)
        session.wait_for_text("Waiting for a key")
        session.send_keys("F9")
        self.assertEqual(session.wait_for_exit(), 128 + signal.SIGABRT, str(session.capture()))
        self.assert_terminal_given_back(session)
        # The C++ runtime's report comes after the terminal is back.
        self.assertIn("the probe crashes as asked", session.capture())


if __name__ == "__main__":
    book_driver.run_tests("--probe")
