"""The address book on a real terminal: tmux at 80 x 25, keys by send-keys,
the screen by capture-pane, files compared byte for byte.

    PYTHONPATH=tests/e2e python3 test_kartoteka.py --program build/bin/kartoteka \
        --tone-segments build/bin/tone_segments
"""

import os
import shutil
import subprocess
import tempfile
import unittest

import book_driver
from book_driver import Kartoteka
from book_screens import (CONFIG_SAVED, CONFIGURATION_NAME, DOS_VERSION, FAREWELL,
                          NAMELESS, NO_CONFIGURATION, NOT_FOUND, QUESTION, RECORD_ENTRY,
                          SAVING_CONFIG, TITLE, database_created, folder_created)

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")


def dos_lines(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def cp852(text):
    return text.encode("cp852")


class AddressBookTest(unittest.TestCase):
    """Each test has a folder of its own, where the program is started."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kartoteka-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def start(self, cwd=None, env=None):
        return Kartoteka(self, cwd or self.folder, env=env)


class StartAndExit(AddressBookTest):

    def setUp(self):
        super().setUp()
        self.write("konfig.dtb", dos_lines(b"ADRESY.ktk", b"", b" 7"))
        self.write("ADRESY.ktk", b"--1\r\n")

    def test_main_screen_clock_and_exit(self):
        book = self.start()
        screen = book.wait_for_main_screen()
        self.assertEqual(screen.row(1)[:38], TITLE)
        self.assertEqual(screen.colour_at(1, 1), 15)
        self.assertTrue(screen.row(5).startswith(DOS_VERSION))
        self.assertEqual(screen.colour_at(1, 5), 14)
        self.assertEqual(screen.colour_at(1, 6), 12)
        self.assertEqual(screen.colour_at(1, 16), 7)
        self.assertEqual(book.display("#{cursor_flag}"), "0")  # hidden while the clock runs

        # The clock at column 70 shows the time and moves on.
        first = screen.row(1)[69:].strip()
        self.assertRegex(first, r"^\d{1,2}:\d{1,2}:\d{1,2}$")
        later = book.wait_for_screen(lambda s: s.row(1)[69:].strip() != first, "the clock to move on",
                                     timeout=3)
        self.assertRegex(later.row(1)[69:].strip(), r"^\d{1,2}:\d{1,2}:\d{1,2}$")

        book.press("x")  # no menu key: dropped
        book.press("5")
        screen = book.wait_for_text(FAREWELL)
        self.assertEqual(screen.row(1).rstrip(), SAVING_CONFIG)
        self.assertEqual(screen.colour_at(9, 3), 12)   # NOLBEX
        self.assertEqual(screen.colour_at(44, 3), 9)   # KARTOTEKA
        self.assertEqual(book.wait_for_end(timeout=10), 0)
        self.assertEqual(self.read("konfig.dtb"), dos_lines(b"ADRESY.ktk", b"", b" 7"))
        # The last screen stays, the cursor shows again, the terminal is sane.
        screen = book.capture()
        self.assertIn(FAREWELL, screen)
        self.assertEqual(book.display("#{alternate_on}"), "0")
        self.assertEqual(book.display("#{cursor_flag}"), "1")
        self.assertEqual(book.terminal_settings("after"), book.terminal_settings("before"))

    def test_ctrl_c_ends_with_caret_c_and_255(self):
        book = self.start()
        book.wait_for_main_screen()
        book.press("C-c")
        self.assertEqual(book.wait_for_end(), 255)
        self.assertIn("^C", book.capture())
        self.assertEqual(book.display("#{cursor_flag}"), "1")
        self.assertEqual(book.terminal_settings("after"), book.terminal_settings("before"))
        # Nothing was saved: the exit path did not run.
        self.assertEqual(self.read("konfig.dtb"), dos_lines(b"ADRESY.ktk", b"", b" 7"))

    def test_start_up_chime_sounds_on_the_speaker(self):
        samples = os.path.join(self.folder, "speaker.raw")
        book = self.start(env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": samples})
        book.wait_for_main_screen()
        book.press("5")
        book.wait_for_end(timeout=15)
        out = subprocess.run([book_driver.TOOLS["tone_segments"], samples], capture_output=True,
                             text=True, check=True)
        segments = [tuple(float(v) for v in line.split()) for line in out.stdout.splitlines()]
        self.assertGreaterEqual(len(segments), 2, out.stdout)
        # The first melody is the start-up chime: 1200 Hz, then 1800 Hz, 200 ms each.
        for (hertz, ms), (want_hertz, want_ms) in zip(segments[:2], [(1200, 200), (1800, 200)]):
            self.assertAlmostEqual(hertz, want_hertz, delta=15, msg=out.stdout)
            self.assertAlmostEqual(ms, want_ms, delta=35, msg=out.stdout)


class WholeSession(AddressBookTest):
    """From an empty folder: creation, two records, a search going on,
    configuration to a second database, exit; then a new start."""

    def test_from_empty_folder_to_a_second_start(self):
        book = self.start()
        book.wait_for_text(NO_CONFIGURATION)
        book.press("Enter")  # dismisses, and is the creation's empty name
        book.wait_for_text(NAMELESS)
        book.press("BSpace")  # dismisses; not a character of the name
        book.wait_for_screen(lambda s: s.row(4).rstrip() == "Meno databazy:" and
                             "Databaza bez mena" not in s, "the name prompt again")
        # An absolute directory, so that a start inside it finds it again.
        kart = os.path.join(self.folder, "KART")
        book.type_line("Adresy")
        book.type_line(kart)
        screen = book.wait_for_text(database_created("Adresy.ktk"))
        self.assertEqual(screen.row(1).rstrip(), folder_created(kart))
        book.press("2")  # ends the key wait and opens record entry at once
        book.wait_for_text(RECORD_ENTRY)
        echo = book.type_record(["Ján", "Kováč", "Hlavná 1", "Žilina"])
        self.assertEqual(echo.row(2).rstrip(), "Priezvisko: Kováč")
        book.press("2")
        book.wait_for_screen(lambda s: s.row(1).rstrip() == RECORD_ENTRY, "a second entry")
        book.type_record(["Eva", "Kováč"])
        screen = book.search_for("kováč")
        self.assertEqual(screen.row(1).rstrip(), "Meno: JáN")
        self.assertEqual(screen.row(2).rstrip(), "Priezvisko: KOVáč")
        book.press("a")
        screen = book.wait_for_screen(lambda s: s.row(1).rstrip() == "Meno: EVA" and QUESTION in s,
                                      "the second match")
        book.press("a")
        book.wait_for_text(NOT_FOUND)
        book.press("x")  # dismisses; not a menu key
        book.wait_for_main_screen()

        # Configuration to a second database in a folder of its own.
        self.write("DRUHA/Druha.ktk", b"--1\r\n")
        second = os.path.join(self.folder, "DRUHA")
        book.press("4")
        book.wait_for_text(CONFIGURATION_NAME)
        book.type_line("Druha")
        book.type_line(second)
        book.wait_for_text(CONFIG_SAVED)
        book.press("5")
        book.wait_for_text(FAREWELL)
        self.assertEqual(book.wait_for_end(timeout=10), 0)

        first_database = (dos_lines(b"--1") +
                          dos_lines(*[cp852(v) for v in ["JáN", "KOVáč", "HLAVNá 1", "ŽILINA"]],
                                    *[b""] * 7, b"--2") +
                          dos_lines(b"EVA", cp852("KOVáč"), *[b""] * 9, b"--3"))
        self.assertEqual(self.read("KART/Adresy.ktk"), first_database)
        self.assertEqual(self.read("KART/konfig.dtb"), dos_lines(b"Adresy.ktk", kart.encode(), b"1"))
        # The second database's configuration carries the first one's counter.
        self.assertEqual(self.read("DRUHA/konfig.dtb"),
                         dos_lines(b"Druha.ktk", second.encode(), b"3"))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "konfig.dtb")))

        # A new start in the first database's folder goes straight to the
        # main screen and finds both records.
        book = self.start(cwd=os.path.join(self.folder, "KART"))
        book.wait_for_main_screen()
        for term, first_name in [("ján", "Meno: JáN"), ("eva", "Meno: EVA")]:
            screen = book.search_for(term)
            self.assertEqual(screen.row(1).rstrip(), first_name)
            book.press("n")
            book.wait_for_main_screen()
        book.press("5")
        self.assertEqual(book.wait_for_end(timeout=10), 0)
        self.assertEqual(self.read("KART/konfig.dtb"), dos_lines(b"Adresy.ktk", kart.encode(), b"1"))


class DosFixture(AddressBookTest):
    """A database as a DOS editor left it: code page 852, CR LF, a Ctrl-Z."""

    def test_accented_value_typed_in_utf8_finds_the_record(self):
        shutil.copy(os.path.join(FIXTURES, "dos_database.ktk"), os.path.join(self.folder, "ADRESY.KTK"))
        shutil.copy(os.path.join(FIXTURES, "dos_konfig.dtb"), os.path.join(self.folder, "konfig.dtb"))
        original = self.read("ADRESY.KTK")
        book = self.start()
        book.wait_for_main_screen()
        self.assertEqual(self.read("ADRESY.KTK"), original[:-1])  # the Ctrl-Z is cut
        screen = book.search_for("kováč")
        self.assertEqual(screen.row(2).rstrip(), "Priezvisko: KOVáč")
        self.assertEqual(screen.row(4).rstrip(), "Mesto: ŽILINA")
        book.press("n")
        book.wait_for_main_screen()
        book.press("2")
        book.type_record(["Zuzana"])
        book.press("5")
        self.assertEqual(book.wait_for_end(timeout=10), 0)
        self.assertEqual(self.read("ADRESY.KTK"),
                         original[:-1] + dos_lines(b"ZUZANA", *[b""] * 10, b"--5"))


if __name__ == "__main__":
    book_driver.run_tests("--tone-segments")
