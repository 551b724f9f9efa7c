"""The console on a real terminal, through the console probe: keys typed in
tmux arrive as the PC's key words, the screen shows the right characters and
colours, the terminal is left usable with the last screen on it, and an idle
screen costs no output.

    PYTHONPATH=tests/e2e python3 test_console_probe.py --probe build/tests/terminal/console_probe
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import time
import unittest

from pty_harness import PtyProgram
from tmux_harness import TmuxSession

PROBE = None  # set from the command line

# Where the probe draws what (rows from 1).
ROW_TITLE = 1
ROW_COLOURS = 3
ROW_GLYPHS = 5
ROW_LAST_CHARACTER = 9
ROW_LINE_READ = 12
ROW_IDLE = 20
ROW_ENDED = 21
ROW_KEYS = 23
ROW_KEY_COUNT = 24
ROW_HELP = 25
IDLE_TEXT = "Waiting for a key"
PROMPT = "AFTER>"

# What the PC shows for the control bytes 1-31 and for 127.
PC_PICTURES = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
PC_HOUSE = "⌂"

KEY_LOG = re.compile(r"Keys:(.*)")
KEY_COUNT = re.compile(r"Keys read: (\d+)")


def key_log(screen):
    """(number of keys read, the latest ones as "c" or "0/scan"); (-1, [])
    while the key log is not on the screen. The terminal may show a part of
    a change before the rest, but the rows come top to bottom: once the
    count below the keys shows a key, the keys above show it too."""
    keys, count = KEY_LOG.search(screen.row(ROW_KEYS)), KEY_COUNT.search(screen.row(ROW_KEY_COUNT))
    if keys is None or count is None:
        return -1, []
    return int(count.group(1)), keys.group(1).split()


def start_probe(test, terminal="tmux-256color"):
    session = TmuxSession([PROBE], terminal=terminal, after_exit=f"printf '{PROMPT}'")
    test.addCleanup(session.close)
    session.wait_for_text(IDLE_TEXT)
    return session


def press(session, *keys, count=1):
    """Sends tmux keys and waits until the probe has read `count` more keys;
    returns the latest key words."""
    before, _ = key_log(session.capture())
    session.send_keys(*keys)
    screen = session.wait_for(lambda s: key_log(s)[0] >= before + count,
                              what=f"{count} key(s) after {keys}")
    read, latest = key_log(screen)
    return latest[-(read - before):]


class KeysOnTmux(unittest.TestCase):

    def setUp(self):
        self.session = start_probe(self)

    def test_keys_arrive_as_pc_key_words(self):
        table = [
            ("F1", "0/59"), ("F5", "0/63"), ("F11", "0/133"), ("F12", "0/134"),
            ("S-F1", "0/84"), ("C-F1", "0/94"), ("M-F1", "0/104"), ("M-F12", "0/140"),
            ("Home", "0/71"), ("Up", "0/72"), ("PPage", "0/73"), ("Left", "0/75"),
            ("Right", "0/77"), ("End", "0/79"), ("Down", "0/80"), ("NPage", "0/81"),
            ("IC", "0/82"), ("DC", "0/83"), ("BTab", "0/15"),
            ("C-Left", "0/115"), ("C-Right", "0/116"), ("C-Up", "0/141"), ("C-Down", "0/145"),
            ("C-Home", "0/119"), ("C-End", "0/117"), ("C-PPage", "0/132"), ("C-NPage", "0/118"),
            ("M-Left", "0/155"), ("M-Up", "0/152"), ("M-DC", "0/163"),
            ("M-n", "0/49"), ("M-N", "0/49"), ("M-q", "0/16"), ("M-m", "0/50"),
            ("M-1", "0/120"), ("M-0", "0/129"), ("M--", "0/130"), ("M-=", "0/131"),
            ("Enter", "13"), ("BSpace", "8"), ("Tab", "9"), ("Escape", "27"),
            ("C-a", "1"), ("C-s", "19"), ("C-q", "17"), ("C-z", "26"), ("a", "97"),
            # The keypad in application mode, NumLock on.
            ("KP0", "48"), ("KP1", "49"), ("KP5", "53"), ("KP9", "57"), ("KPEnter", "13"),
            ("KP*", "42"), ("KP+", "43"), ("KP-", "45"), ("KP.", "46"), ("KP/", "47"),
            ("M-KP*", "0/55"), ("M-KP+", "0/78"), ("M-KP-", "0/74"), ("M-KP/", "0/164"),
            ("M-KPEnter", "0/166"),
            # Control and Alt keys the PC gives codes of their own.
            ("C-j", "10"), ("C-Space", "0/3"), ("C-@", "0/3"),
            ("M-,", "0/51"), ("M-.", "0/52"), ("M-/", "0/53"), ("M-[", "0/26"), ("M-'", "0/40"),
            ("M-Enter", "0/28"), ("M-Tab", "0/165"), ("M-BSpace", "0/14"), ("M-Escape", "0/1"),
        ]
        for key, expected in table:
            with self.subTest(key=key):
                self.assertEqual(press(self.session, key), [expected])

    def test_esc_followed_later_by_a_key_is_esc_then_the_key(self):
        # An Esc that nothing follows is a key of its own once the escape
        # delay has passed, and a key typed after it is another, not Alt
        # with it. The x goes only once the probe has shown the Esc: how
        # soon a loaded machine lets the probe look is no part of the test
        # (the device's tests on a pseudo-terminal time the delay itself).
        self.assertEqual(press(self.session, "Escape"), ["27"])
        self.assertEqual(press(self.session, "x"), ["120"])

    def test_accented_letters_arrive_in_code_page_852_and_show_again(self):
        for text, byte in [("á", 160), ("Ž", 166), ("ř", 253), ("ô", 147)]:
            with self.subTest(text=text):
                before, _ = key_log(self.session.capture())
                self.session.send_text(text)
                screen = self.session.wait_for(lambda s: key_log(s)[0] > before)
                self.assertEqual(key_log(screen)[1][-1], str(byte))
                self.assertEqual(screen.row(ROW_LAST_CHARACTER).rstrip(), f"Last character: {text}")

    def test_line_editing(self):
        session = self.session
        press(session, "F2")
        session.send_text("abcd")
        session.send_keys("BSpace", "C-s")
        session.send_text("xy")
        session.send_keys("Enter")
        self.assertIn("Got: [abxy]", session.wait_for_text("Got: [").row(ROW_LINE_READ))
        # Esc drops the line typed so far, Ctrl-D retypes the previous line's
        # characters one by one, Ctrl-F all the rest.
        press(session, "F2")
        session.send_text("zz")
        session.send_keys("Escape", "C-d", "C-d", "Enter")
        session.wait_for_text("Got: [ab]")
        press(session, "F2")
        session.send_keys("C-f", "Enter")
        # Keys typed into the line are not logged: the next logged key comes
        # after the line has ended.
        press(session, "F1")
        self.assertEqual(session.capture().row(ROW_LINE_READ).rstrip(), "Got: [ab]")
        press(session, "F2")
        session.send_text("Žltý kôň")
        session.send_keys("Enter")
        session.wait_for_text("Got: [Žltý kôň]")


class ScreenOnTmux(unittest.TestCase):

    def test_sixteen_colours(self):
        # With 256 colours the bright ones are colours 8-15; with 8 they are bold.
        for terminal in ("tmux-256color", "tmux"):
            with self.subTest(terminal=terminal):
                screen = start_probe(self, terminal).capture()
                self.assertEqual(screen.row(ROW_COLOURS)[:16], "0123456789ABCDEF")
                colours = [screen.colour_at(column, ROW_COLOURS) for column in range(1, 17)]
                self.assertEqual(colours, list(range(16)))
                self.assertEqual(screen.colour_at(1, ROW_TITLE), 15)
                self.assertEqual(screen.colour_at(1, ROW_HELP), 7)

    def test_every_glyph(self):
        screen = start_probe(self).capture()
        pictures = "".join(PC_PICTURES[byte - 1] for byte in range(1, 32)
                           if byte not in (7, 8, 10, 13))
        self.assertEqual(screen.row(ROW_GLYPHS).rstrip(), pictures + PC_HOUSE)
        for row, first in ((ROW_GLYPHS + 1, 128), (ROW_GLYPHS + 2, 192)):
            with self.subTest(first_byte=first):
                expected = bytes(range(first, first + 64)).decode("cp852")
                self.assertEqual(screen.row(row)[:64], expected)

    def test_resize_redraws_and_a_small_terminal_shows_what_fits(self):
        session = start_probe(self)
        session.resize(60, 20)
        session.send_keys("k")
        # Drawn while the terminal is small: the key log (rows 23 and 24) falls outside.
        session.wait_for_text("Last character: k")
        session.resize(80, 25)
        # Drawn again from the top: the help on the bottom row comes last.
        screen = session.wait_for(lambda s: key_log(s)[1][-1:] == ["107"] and "F2 reads a line" in s.row(ROW_HELP),
                                  what="the key log and the help")
        self.assertEqual(screen.row(ROW_COLOURS)[:16], "0123456789ABCDEF")
        self.assertEqual(screen.colour_at(16, ROW_COLOURS), 15)
        self.assertEqual(press(session, "F1"), ["0/59"])


class EndOnTmux(unittest.TestCase):

    def assert_terminal_restored(self, session, last_row):
        """Normal mode, cursor shown, the last screen kept and the shell's
        output on the row after the program's cursor."""
        self.assertEqual(session.stty("after"), session.stty("before"))
        screen = session.wait_for_text(PROMPT)
        self.assertEqual(screen.row(ROW_TITLE).rstrip(), "Console probe")
        self.assertEqual(screen.row(ROW_COLOURS)[:16], "0123456789ABCDEF")
        self.assertTrue(screen.row(last_row + 1).startswith(PROMPT), str(screen))
        self.assertEqual(session.display("#{cursor_flag}"), "1")
        self.assertEqual(session.display("#{alternate_on}"), "0")

    def test_ctrl_c_ends_with_caret_c_and_255(self):
        session = start_probe(self)
        self.assertEqual(session.display("#{alternate_on}"), "0")
        session.send_keys("C-c")
        self.assertEqual(session.wait_for_exit(), 255)
        screen = session.wait_for_text(PROMPT)
        self.assertEqual(screen.row(ROW_IDLE).rstrip(), IDLE_TEXT + "^C")
        self.assert_terminal_restored(session, ROW_IDLE)

    def test_normal_end_keeps_the_screen(self):
        session = start_probe(self)
        press(session, "F10")
        self.assertEqual(session.wait_for_exit(), 0)
        screen = session.wait_for_text(PROMPT)
        self.assertEqual(screen.row(ROW_ENDED).rstrip(), "Probe ended.")
        self.assert_terminal_restored(session, ROW_ENDED)


class OutputOnPty(unittest.TestCase):

    def start(self, controlling=True):
        program = PtyProgram([PROBE], env={"TERM": "xterm-256color", "LC_ALL": "C.UTF-8"},
                             controlling=controlling)
        self.addCleanup(program.close)
        program.wait_for_output(IDLE_TEXT.encode())
        return program

    def test_idle_screen_sends_nothing_and_leaves_the_processor_idle(self):
        # The probe rewrites the same text while it waits for a key.
        program = self.start()
        program.wait_for_quiet()
        size, cpu, started = len(program.output()), program.cpu_seconds(), time.monotonic()
        time.sleep(1.0)
        sent = len(program.output()) - size
        busy = (program.cpu_seconds() - cpu) / (time.monotonic() - started)
        self.assertEqual(sent, 0, program.output()[size:][:200])
        self.assertLess(busy, 0.25)
        program.write(b"\x1bOP")
        self.assertIn(b"0/59", program.wait_for_output(b"0/59"))

    def test_break_ends_with_255(self):
        cases = [
            ("Ctrl-C typed", True, lambda p: p.write(b"\x03")),
            ("SIGINT", True, lambda p: p.signal(signal.SIGINT)),
            ("SIGTERM", True, lambda p: p.signal(signal.SIGTERM)),
            ("terminal closed: SIGHUP", True, lambda p: p.close_terminal()),
            ("terminal closed: end of input", False, lambda p: p.close_terminal()),
        ]
        for label, controlling, breaking in cases:
            with self.subTest(label):
                program = self.start(controlling)
                breaking(program)
                self.assertEqual(program.wait(), 255)


class NoUsableTerminal(unittest.TestCase):

    def test_not_a_terminal(self):
        result = subprocess.run([PROBE], stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn("terminal", result.stderr)

    def test_unknown_terminal_types(self):
        # One line on the terminal and nothing else sent to it.
        for term, said in (("no-such-terminal", "no-such-terminal"), ("dumb", "dumb"), (None, "TERM")):
            with self.subTest(term=term):
                program = PtyProgram([PROBE], env={"TERM": term})
                self.addCleanup(program.close)
                self.assertEqual(program.wait(), 1)
                output = program.wait_for_output(b"\n")
                self.assertIn(said.encode(), output)
                self.assertRegex(output, rb"\A[ -~]+\r\n\Z")


def main():
    global PROBE
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    arguments, rest = parser.parse_known_args()
    PROBE = os.path.abspath(arguments.probe)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
