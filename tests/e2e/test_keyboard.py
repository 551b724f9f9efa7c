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

from tmux_harness import TmuxSession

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



class BreakDuringMelody(KeyboardTest):
    """A Ctrl-C typed while a melody plays ends the program at the next
    screen write: nothing after the melody is drawn."""

    def test_ctrl_c_during_the_start_up_chime(self):
        session = self.start_with_database()
        session.wait_for_text(START_UP_DONE)
        session.send_keys("C-c")
        screen = self.assert_ended_by_break(session)
        self.assertIn(START_UP_DONE, screen)
        self.assertNotIn("KARTOTEKA - adresar osob", screen)
        self.assertNotIn(MENU_LAST_ROW, screen)

    def test_ctrl_c_during_the_exit_chime(self):
        session = self.start_with_database()
        session.wait_for(lambda s: s.row(20).rstrip() == MENU_LAST_ROW, timeout=15,
                         what="the main screen")
        session.send_keys("5")
        session.wait_for_text(SAVING)
        session.send_keys("C-c")
        screen = self.assert_ended_by_break(session)
        self.assertEqual(screen.row(1).rstrip(), SAVING)
        self.assertEqual(screen.row(2).rstrip(), "^C")
        self.assertNotIn(FAREWELL, screen)
        # The configuration had been saved before the chime.
        self.assertEqual(self.read("konfig.dtb"), CONFIG)


class KeysTypedDuringMelody(KeyboardTest):

    def test_esc_then_a_menu_key_stay_two_keys(self):
        # Both typed while the start-up chime plays (1.1 s), the menu key a
        # moment after the Esc: the main screen then takes Esc (no menu key)
        # and "2", which opens record entry. Taken as one Alt+2 they would
        # leave the main screen as it is.
        session = self.start_with_database()
        session.wait_for_text(START_UP_DONE)
        session.send_keys("Escape")
        time.sleep(0.15)
        session.send_keys("2")
        session.wait_for(lambda s: s.row(1).rstrip() == "Zapis do databazy", what="record entry")
        session.send_keys("C-c")
        self.assert_ended_by_break(session)


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    arguments, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(arguments.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
