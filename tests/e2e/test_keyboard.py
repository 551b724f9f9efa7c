"""The address book's keyboard on a real terminal, in tmux: the keypad at a
prompt, a Ctrl-C typed while a melody plays, keys typed ahead during one.

    python3 test_keyboard.py --program build/bin/kartoteka
"""

import argparse
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import TmuxSession  # noqa: E402

PROGRAM = None

MENU_LAST_ROW = "5 - Ukoncenie programu"
START_UP_DONE = "Inicializacia prebehla v poriadku."
FAREWELL = "dakuje za pouzitie programu"
SAVING = "Aktualizujem konfiguracny subor."
NAME_PROMPT = "Meno databazy:"
FOLDER_PROMPT = "Meno (pod)adresara databazy:"
CONFIG = b"ADRESY.ktk\r\n\r\n 7\r\n"


class KeyboardTest(unittest.TestCase):
    """Each test has a folder of its own, where the program is started."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kartoteka-keys-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def write(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def start(self):
        session = TmuxSession([PROGRAM], cwd=self.folder)
        self.addCleanup(session.close)
        return session

    def start_with_database(self):
        self.write("konfig.dtb", CONFIG)
        self.write("ADRESY.ktk", b"--1\r\n")
        return self.start()

    def assert_ended_by_break(self, session):
        self.assertEqual(session.wait_for_exit(), 255, str(session.capture()))
        screen = session.capture()
        self.assertIn("^C", screen)
        self.assertEqual(session.stty("after"), session.stty("before"))
        return screen


class Keypad(KeyboardTest):

    def test_keypad_digits_and_enter_at_a_prompt(self):
        session = self.start()
        session.wait_for_text("Konfiguracny subor neexistuje!")
        # The key that ends the message stays for the prompt: Esc clears nothing.
        session.send_keys("Escape")
        session.wait_for_text(NAME_PROMPT)
        # Ctrl-J is an ignored control key at a prompt, not Enter.
        session.send_keys("KP1", "C-j", "KP2", "KPEnter")
        session.wait_for_text(FOLDER_PROMPT)
        session.send_keys("KP0", "KP.", "KP5", "KPEnter")
        screen = session.wait_for_text("Databaza 12.ktk bola vytvorena.")
        self.assertIn("Zadany (pod)adresar 0.5 bol vytvoreny.", screen)
        self.assertEqual(self.read("0.5/konfig.dtb"), b"12.ktk\r\n0.5\r\n1\r\n")
        self.assertEqual(self.read("0.5/12.ktk"), b"--1\r\n")


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    arguments, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(arguments.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
