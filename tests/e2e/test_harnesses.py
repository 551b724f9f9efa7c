"""The waits of the end-to-end harnesses on small shell programs: a wait
for what an ended program never showed fails at once, naming its exit code
and showing its last output; what it showed before it ended is still found.

    PYTHONPATH=tests/e2e:tests/logo python3 test_harnesses.py
"""

import os
import subprocess
import time
import unittest

from pty_harness import PtyProgram
from tmux_harness import TmuxSession
from x11_session import XSession, intern_atom

# Far longer than a failing wait may take: the waits must not run it out.
LONG_TIMEOUT = 60
FAST = 10


class EndedPrograms(unittest.TestCase):

    def assert_fails_fast(self, wait, *said):
        started = time.monotonic()
        with self.assertRaises(AssertionError) as failure:
            wait()
        self.assertLess(time.monotonic() - started, FAST, "the wait ran on after the end")
        for text in said:
            self.assertIn(text, str(failure.exception))

    def test_tmux_wait(self):
        cases = [
            # (program, after_exit, text that shows, what the failure says)
            ("echo shown; echo broken >&2; exit 3", "", "shown", ["exit code 3", "broken"]),
            ("echo shown; kill -9 $$", "", "shown", ["exit code 137"]),
            ("exit 0", "echo after the end", "after the end", ["exit code 0"]),
        ]
        for program, after_exit, shown, said in cases:
            with self.subTest(program):
                with TmuxSession(["sh", "-c", program], after_exit=after_exit) as session:
                    self.assertIn(shown, session.wait_for_text(shown, timeout=LONG_TIMEOUT))
                    self.assert_fails_fast(lambda: session.wait_for_text("never", timeout=LONG_TIMEOUT),
                                           shown, *said)

    def test_pty_waits(self):
        with PtyProgram(["sh", "-c", "echo shown; sleep 0.2; echo last; exit 4"]) as program:
            self.assertIn(b"last", program.wait_for_output(b"last", timeout=LONG_TIMEOUT))
            self.assertEqual(program.wait(), 4)
            self.assert_fails_fast(lambda: program.wait_for_output(b"never", timeout=LONG_TIMEOUT),
                                   "exit code 4", "last")
            self.assert_fails_fast(lambda: program.wait_for_quiet(), "exit code 4")

    def test_x11_window_wait(self):
        session = XSession()
        try:
            program = subprocess.Popen(["sh", "-c", "echo said; echo complained >&2; exit 5"],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.assert_fails_fast(lambda: session.wait_for_window("logoshow", LONG_TIMEOUT, program),
                                   "exit code 5", "said", "complained")
        finally:
            session.close()


class PrivateXServer(unittest.TestCase):

    def test_server_stays_as_it_was_after_its_last_client_leaves(self):
        # A server that starts over when its last client leaves forgets the
        # atoms its clients made, and drops the clients connecting meanwhile.
        session = XSession()
        try:
            before = server_sockets(session)
            with session.connect() as connection:
                made = intern_atom(connection, b"LOGO_TEST_LEFT_BEHIND")
                own = set(server_sockets(session).items()) - set(before.items())
            self.assertNotEqual(made, 0)
            self.assertTrue(own, "no socket of the server's for the client")
            # Once the server has closed its end it has seen the client leave;
            # only then is the next client the first after the last.
            deadline = time.monotonic() + LONG_TIMEOUT
            while own & set(server_sockets(session).items()):
                self.assertLess(time.monotonic(), deadline, "the server kept the client's socket")
                time.sleep(0.01)
            with session.connect() as connection:
                found = intern_atom(connection, b"LOGO_TEST_LEFT_BEHIND", only_if_exists=True)
            self.assertEqual(found, made, "the server started over once its only client left")
        finally:
            session.close()


def server_sockets(session):
    """The X server's open sockets: descriptor to socket inode."""
    folder = f"/proc/{session.server.pid}/fd"
    sockets = {}
    for name in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, name))
        except FileNotFoundError:
            continue
        if target.startswith("socket:"):
            sockets[name] = target
    return sockets

if __name__ == "__main__":
    unittest.main(verbosity=2)
