"""The address book on a real terminal: tmux at 80 x 25, keys by send-keys,
the screen by capture-pane, files compared byte for byte.

    python3 test_kartoteka.py --program build/bin/kartoteka --tone-segments build/bin/tone_segments
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import TmuxSession  # noqa: E402

PROGRAM = None
TONE_SEGMENTS = None
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")

MENU_LAST_ROW = "5 - Ukoncenie programu"
FAREWELL = "* Firma NOLBEX dakuje za pouzitie programu KARTOTEKA *"
QUESTION = "Hladat dalej? (A)no/(N)ie:"
NOT_FOUND = "Polozka nebola najdena v ziadnom zazname (okrem uz prezretych, ak boli)."
LABELS = ["Meno: ", "Priezvisko: ", "Ulica: ", "Mesto: ", "Stat: ", "Psc: ", "Telefon domov: ",
          "Zamestnanie: ", "Telefon do zamestnania: ", "Rodne cislo: ", "Poznamky: "]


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
        session = TmuxSession([PROGRAM], cwd=cwd or self.folder, env=env or {})
        self.addCleanup(session.close)
        return session

    def main_screen(self, session):
        return session.wait_for(lambda s: s.row(20).rstrip() == MENU_LAST_ROW, timeout=15,
                                what="the main screen")

    def type_record(self, session, values):
        """Types the 11 values of a record at the entry screen."""
        values = list(values) + [""] * (11 - len(values))
        for label, value in zip(LABELS, values):
            session.wait_for(lambda s, label=label: s.find(label.rstrip()) is not None,
                             what=f"the label {label!r}")
            if value:
                session.send_text(value)
            session.send_keys("Enter")
        return session.wait_for_text("Stlacte nieco...")

    def search_for(self, session, term):
        """Opens search from the main screen, types the term, and gives the
        screen at the question whether to go on."""
        session.send_keys("3")
        session.wait_for_text("Napiste lubovolnu jednu informaciu")
        session.send_text(term)
        session.send_keys("Enter")
        return session.wait_for_text(QUESTION)


class StartAndExit(AddressBookTest):

    def setUp(self):
        super().setUp()
        self.write("konfig.dtb", dos_lines(b"ADRESY.ktk", b"", b" 7"))
        self.write("ADRESY.ktk", b"--1\r\n")

    def test_main_screen_clock_and_exit(self):
        session = self.start()
        screen = self.main_screen(session)
        self.assertEqual(screen.row(1)[:38], "KARTOTEKA - adresar osob, firma NOLBEX")
        self.assertEqual(screen.colour_at(1, 1), 15)
        self.assertTrue(screen.row(5).startswith("Verzia DOSu: "))
        self.assertEqual(screen.colour_at(1, 5), 14)
        self.assertEqual(screen.colour_at(1, 6), 12)
        self.assertEqual(screen.colour_at(1, 16), 7)
        self.assertEqual(session.display("#{cursor_flag}"), "0")  # hidden while the clock runs

        # The clock at column 70 shows the time and moves on.
        first = screen.row(1)[69:].strip()
        self.assertRegex(first, r"^\d{1,2}:\d{1,2}:\d{1,2}$")
        later = session.wait_for(lambda s: s.row(1)[69:].strip() != first, timeout=3,
                                 what="the clock to move on")
        self.assertRegex(later.row(1)[69:].strip(), r"^\d{1,2}:\d{1,2}:\d{1,2}$")

        session.send_keys("x")  # no menu key: dropped
        session.send_keys("5")
        screen = session.wait_for_text(FAREWELL)
        self.assertEqual(screen.row(1).rstrip(), "Aktualizujem konfiguracny subor.")
        self.assertEqual(screen.colour_at(9, 3), 12)   # NOLBEX
        self.assertEqual(screen.colour_at(44, 3), 9)   # KARTOTEKA
        self.assertEqual(session.wait_for_exit(timeout=10), 0)
        self.assertEqual(self.read("konfig.dtb"), dos_lines(b"ADRESY.ktk", b"", b" 7"))
        # The last screen stays, the cursor shows again, the terminal is sane.
        screen = session.capture()
        self.assertIn(FAREWELL, screen)
        self.assertEqual(session.display("#{alternate_on}"), "0")
        self.assertEqual(session.display("#{cursor_flag}"), "1")
        self.assertEqual(session.stty("after"), session.stty("before"))

    def test_ctrl_c_ends_with_caret_c_and_255(self):
        session = self.start()
        self.main_screen(session)
        session.send_keys("C-c")
        self.assertEqual(session.wait_for_exit(), 255)
        self.assertIn("^C", session.capture())
        self.assertEqual(session.display("#{cursor_flag}"), "1")
        self.assertEqual(session.stty("after"), session.stty("before"))
        # Nothing was saved: the exit path did not run.
        self.assertEqual(self.read("konfig.dtb"), dos_lines(b"ADRESY.ktk", b"", b" 7"))

    def test_start_up_chime_sounds_on_the_speaker(self):
        samples = os.path.join(self.folder, "speaker.raw")
        session = self.start(env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": samples})
        self.main_screen(session)
        session.send_keys("5")
        session.wait_for_exit(timeout=15)
        out = subprocess.run([TONE_SEGMENTS, samples], capture_output=True, text=True, check=True)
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
        session = self.start()
        session.wait_for_text("Konfiguracny subor neexistuje!")
        session.send_keys("Enter")  # dismisses, and is the creation's empty name
        session.wait_for_text("Databaza bez mena sa neda vytvorit!")
        session.send_keys("BSpace")  # dismisses; not a character of the name
        session.wait_for(lambda s: s.row(4).rstrip() == "Meno databazy:" and
                         "Databaza bez mena" not in s, what="the name prompt again")
        # An absolute directory, so that a start inside it finds it again.
        kart = os.path.join(self.folder, "KART")
        session.send_text("Adresy")
        session.send_keys("Enter")
        session.send_text(kart)
        session.send_keys("Enter")
        screen = session.wait_for_text("Databaza Adresy.ktk bola vytvorena.")
        self.assertEqual(screen.row(1).rstrip(), f"Zadany (pod)adresar {kart} bol vytvoreny.")
        session.send_keys("2")  # ends the key wait and opens record entry at once
        session.wait_for_text("Zapis do databazy")
        echo = self.type_record(session, ["Ján", "Kováč", "Hlavná 1", "Žilina"])
        self.assertEqual(echo.row(2).rstrip(), "Priezvisko: Kováč")
        session.send_keys("2")
        session.wait_for(lambda s: s.row(1).rstrip() == "Zapis do databazy", what="a second entry")
        self.type_record(session, ["Eva", "Kováč"])
        screen = self.search_for(session, "kováč")
        self.assertEqual(screen.row(1).rstrip(), "Meno: JáN")
        self.assertEqual(screen.row(2).rstrip(), "Priezvisko: KOVáč")
        session.send_keys("a")
        screen = session.wait_for(lambda s: s.row(1).rstrip() == "Meno: EVA" and QUESTION in s,
                                  what="the second match")
        session.send_keys("a")
        session.wait_for_text(NOT_FOUND)
        session.send_keys("x")  # dismisses; not a menu key
        self.main_screen(session)

        # Configuration to a second database in a folder of its own.
        self.write("DRUHA/Druha.ktk", b"--1\r\n")
        second = os.path.join(self.folder, "DRUHA")
        session.send_keys("4")
        session.wait_for_text("Napiste meno databazy")
        session.send_text("Druha")
        session.send_keys("Enter")
        session.send_text(second)
        session.send_keys("Enter")
        session.wait_for_text("O.K.   Konfiguracny subor bol ulozeny.")
        session.send_keys("5")
        session.wait_for_text(FAREWELL)
        self.assertEqual(session.wait_for_exit(timeout=10), 0)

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
        session = self.start(cwd=os.path.join(self.folder, "KART"))
        self.main_screen(session)
        for term, first_name in [("ján", "Meno: JáN"), ("eva", "Meno: EVA")]:
            screen = self.search_for(session, term)
            self.assertEqual(screen.row(1).rstrip(), first_name)
            session.send_keys("n")
            self.main_screen(session)
        session.send_keys("5")
        self.assertEqual(session.wait_for_exit(timeout=10), 0)
        self.assertEqual(self.read("KART/konfig.dtb"), dos_lines(b"Adresy.ktk", kart.encode(), b"1"))


class DosFixture(AddressBookTest):
    """A database as a DOS editor left it: code page 852, CR LF, a Ctrl-Z."""

    def test_accented_value_typed_in_utf8_finds_the_record(self):
        shutil.copy(os.path.join(FIXTURES, "dos_database.ktk"), os.path.join(self.folder, "ADRESY.KTK"))
        shutil.copy(os.path.join(FIXTURES, "dos_konfig.dtb"), os.path.join(self.folder, "konfig.dtb"))
        original = self.read("ADRESY.KTK")
        session = self.start()
        self.main_screen(session)
        self.assertEqual(self.read("ADRESY.KTK"), original[:-1])  # the Ctrl-Z is cut
        screen = self.search_for(session, "kováč")
        self.assertEqual(screen.row(2).rstrip(), "Priezvisko: KOVáč")
        self.assertEqual(screen.row(4).rstrip(), "Mesto: ŽILINA")
        session.send_keys("n")
        self.main_screen(session)
        session.send_keys("2")
        self.type_record(session, ["Zuzana"])
        session.send_keys("5")
        self.assertEqual(session.wait_for_exit(timeout=10), 0)
        self.assertEqual(self.read("ADRESY.KTK"),
                         original[:-1] + dos_lines(b"ZUZANA", *[b""] * 10, b"--5"))


def main():
    global PROGRAM, TONE_SEGMENTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--tone-segments", required=True)
    arguments, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(arguments.program)
    TONE_SEGMENTS = os.path.abspath(arguments.tone_segments)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
