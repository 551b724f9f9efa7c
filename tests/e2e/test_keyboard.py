"""The address book's keyboard on a real terminal, in tmux: the keypad at a
prompt, a Ctrl-C typed while a melody plays, keys typed ahead during one.

    PYTHONPATH=tests/e2e python3 test_keyboard.py --program build/bin/kartoteka
"""

import os
import time

import book_driver
from book_screens import (CREATION_FOLDER, CREATION_NAME, FAREWELL, LABELS, MAIN_MENU,
                          NO_CONFIGURATION, RECORD_ENTRY, SAVING_CONFIG, START_UP_DONE, TITLE,
                          database_created, folder_created)
from test_kartoteka import AddressBookTest

CONFIG = b"ADRESY.ktk\r\n\r\n 7\r\n"


class KeyboardTest(AddressBookTest):

    def start_with_database(self):
        self.write("konfig.dtb", CONFIG)
        self.write("ADRESY.ktk", b"--1\r\n")
        return self.start()

    def assert_ended_by_break(self, book):
        self.assertEqual(book.wait_for_end(), 255, str(book.capture()))
        screen = book.capture()
        self.assertIn("^C", screen)
        self.assertEqual(book.terminal_settings("after"), book.terminal_settings("before"))
        return screen


class Keypad(KeyboardTest):

    def test_keypad_digits_and_enter_at_a_prompt(self):
        book = self.start()
        book.wait_for_text(NO_CONFIGURATION)
        # The key that ends the message stays for the prompt: Esc clears nothing.
        book.press("Escape")
        book.wait_for_text(CREATION_NAME.rstrip())
        # Ctrl-J is an ignored control key at a prompt, not Enter.
        book.press("KP1", "C-j", "KP2", "KPEnter")
        book.wait_for_text(CREATION_FOLDER.rstrip())
        book.press("KP0", "KP.", "KP5", "KPEnter")
        screen = book.wait_for_text(database_created("12.ktk"))
        self.assertIn(folder_created("0.5"), screen)
        self.assertEqual(self.read("0.5/konfig.dtb"), b"12.ktk\r\n0.5\r\n1\r\n")
        self.assertEqual(self.read("0.5/12.ktk"), b"--1\r\n")


class BreakDuringMelody(KeyboardTest):
    """A Ctrl-C typed while a melody plays ends the program at the next
    screen write: nothing after the melody is drawn."""

    def test_ctrl_c_during_the_start_up_chime(self):
        book = self.start_with_database()
        book.wait_for_text(START_UP_DONE)
        book.press("C-c")
        screen = self.assert_ended_by_break(book)
        self.assertIn(START_UP_DONE, screen)
        self.assertNotIn(TITLE, screen)
        self.assertNotIn(MAIN_MENU, screen)

    def test_ctrl_c_during_the_exit_chime(self):
        book = self.start_with_database()
        book.wait_for_main_screen()
        book.press("5")
        book.wait_for_text(SAVING_CONFIG)
        book.press("C-c")
        screen = self.assert_ended_by_break(book)
        self.assertEqual(screen.row(1).rstrip(), SAVING_CONFIG)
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
        book = self.start_with_database()
        book.wait_for_text(START_UP_DONE)
        book.press("Escape")
        time.sleep(0.15)
        book.press("2")
        book.wait_for_screen(lambda s: s.row(1).rstrip() == RECORD_ENTRY, "record entry")
        book.press("C-c")
        self.assert_ended_by_break(book)


class EditingKeysWhateverTerm(KeyboardTest):
    """tmux sends the editing and function keys by its own encoding (Home
    as ESC [ 1 ~, End as ESC [ 4 ~), whatever TERM the program has and
    whatever its description names: they are keys, never typed text nor
    menu choices."""

    KEYS = ("Home", "End", "PPage", "NPage", "IC", "DC", "F1", "F12")

    def test_keys_are_ignored_on_the_main_screen_and_in_a_value(self):
        for term in ("xterm-256color", "xterm", "screen-256color"):
            with self.subTest(term):
                self.write("konfig.dtb", CONFIG)
                self.write("ADRESY.ktk", b"--1\r\n")
                book = book_driver.Kartoteka(self, self.folder, terminal=term)
                book.wait_for_main_screen()
                # Read as "1" or "4" with "~" the keys would open creation or
                # configuration.
                book.press(*self.KEYS)
                book.press("2")
                book.wait_for_text(LABELS[0].rstrip())
                self.assertEqual(book.capture().row(1).rstrip(), RECORD_ENTRY)
                book.type_text("Nov")
                book.press(*self.KEYS)
                book.type_text("ak")
                screen = book.type_record([])
                self.assertEqual(screen.row(1).rstrip(), LABELS[0] + "Novak")
                book.press("5")
                self.assertEqual(book.wait_for_end(), 0, str(book.capture()))
                self.assertEqual(self.read("ADRESY.ktk"), b"--1\r\nNOVAK\r\n" + b"\r\n" * 10 + b"--2\r\n")


class CtrlCLeftByTheProgramBefore(KeyboardTest):

    def test_a_queued_ctrl_c_is_a_key_and_a_typed_one_breaks(self):
        # Typed while the shell had the terminal's interrupt off, as a
        # program before (the logo) leaves it: a key, which the main screen
        # drops. Typed while the program runs: Ctrl-Break.
        self.write("konfig.dtb", CONFIG)
        self.write("ADRESY.ktk", b"--1\r\n")
        ready, go = os.path.join(self.folder, "ready"), os.path.join(self.folder, "go")
        before = (f"stty -isig; : > {ready}; "
                  f"while [ ! -e {go} ]; do sleep 0.02; done; stty isig")

        def type_ctrl_c_with_the_interrupt_off(session):
            session.wait_for(lambda _: os.path.exists(ready), what="the interrupt turned off")
            session.send_keys("C-c")
            # The terminal echoes it once it holds it.
            session.wait_for_text("^C")
            with open(go, "w"):
                pass

        book = book_driver.Kartoteka(self, self.folder, before_start=before,
                                     starting=type_ctrl_c_with_the_interrupt_off)
        book.wait_for_main_screen()
        book.press("2")
        book.wait_for_text(LABELS[0].rstrip())
        self.assertTrue(book.running())
        book.press("C-c")
        self.assert_ended_by_break(book)


class KeysLeftForTheShell(KeyboardTest):
    """Keys typed but never read by the address book stay in the terminal,
    in order, for whatever runs next there, as they stay in the PC's
    keyboard buffer."""

    def test_keys_typed_while_the_program_ends_reach_the_shell(self):
        cases = [
            ("typed during the exit chime", SAVING_CONFIG, "xyz"),
            ("typed during the farewell's wait", FAREWELL, "xyz"),
            ("typed with the menu key at once", None, "5xyz"),
        ]
        for title, moment, typed in cases:
            with self.subTest(title):
                self.assertEqual(self.keys_left_after_exit(moment, typed), b"xyz")

    def keys_left_after_exit(self, moment, typed):
        """Types `typed` once `moment` shows after "5" (or, without one, at
        the main screen); gives what the shell reads from the terminal once
        the program has ended with 0."""
        self.write("konfig.dtb", CONFIG)
        self.write("ADRESY.ktk", b"--1\r\n")
        left = os.path.join(self.folder, "left-for-the-shell")
        if os.path.exists(left):
            os.remove(left)
        # Whatever is queued, waiting at most a second for a first byte.
        read_queued = f"stty -icanon -echo min 0 time 10; dd bs=64 count=1 of={left} 2>/dev/null"
        book = book_driver.Kartoteka(self, self.folder, after_exit=read_queued)
        book.wait_for_main_screen()
        if moment is not None:
            book.press("5")
            book.wait_for_text(moment)
        book.type_text(typed)
        self.assertEqual(book.wait_for_end(), 0, str(book.capture()))
        book.wait_for_screen(lambda _: book.session.has_ended(), "the shell's read after the program")
        with open(left, "rb") as queued:
            return queued.read()


if __name__ == "__main__":
    book_driver.run_tests()
