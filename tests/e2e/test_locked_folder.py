"""The address book with its database in a folder without write permission,
in tmux: "konfig.dtb" there cannot be replaced by a new file, so it is
rewritten in place, at the exit and from the configuration screen.

    python3 test_locked_folder.py --program build/bin/kartoteka
"""

import argparse
import os
import shutil
import sys
import tempfile
import unittest

from tmux_harness import TmuxSession

PROGRAM = None

MENU_LAST_ROW = "5 - Ukoncenie programu"
FAREWELL = "* Firma NOLBEX dakuje za pouzitie programu KARTOTEKA *"
NOT_SAVED = "Konfiguracny subor sa nepodarilo ulozit!"


class LockedFolder(unittest.TestCase):
    """The start folder names DATA, which holds the database and an older
    "konfig.dtb" and takes no new files."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kartoteka-locked-")
        self.data = os.path.join(self.folder, "DATA")
        os.mkdir(self.data)
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.addCleanup(os.chmod, self.data, 0o755)
        self.write("konfig.dtb", b"ADRESY.ktk\r\nDATA\r\n 7\r\n")
        self.write("DATA/ADRESY.ktk", b"--1\r\n")
        self.write("DATA/konfig.dtb", b"STARA.ktk\r\nC:\\STARY\\ADRESAR\r\n120\r\n")
        os.chmod(self.data, 0o555)

    def write(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def start(self):
        session = TmuxSession([PROGRAM], cwd=self.folder)
        self.addCleanup(session.close)
        session.wait_for(lambda s: s.row(20).rstrip() == MENU_LAST_ROW, timeout=15,
                         what="the main screen")
        return session

    def test_exit_saves_konfig_in_place(self):
        session = self.start()
        session.send_keys("5")
        screen = session.wait_for_text(FAREWELL)
        self.assertNotIn(NOT_SAVED, screen)
        self.assertEqual(session.wait_for_exit(), 0)
        self.assertEqual(self.read("DATA/konfig.dtb"), b"ADRESY.ktk\r\nDATA\r\n 7\r\n")
        self.assertEqual(sorted(os.listdir(self.data)), ["ADRESY.ktk", "konfig.dtb"])

    def test_configuration_saves_konfig_in_place(self):
        session = self.start()
        session.send_keys("4")
        session.wait_for_text("Napiste meno databazy")
        session.send_text("ADRESY")
        session.send_keys("Enter")
        session.wait_for_text("Napiste cestu k databaze")
        session.send_text(self.data)
        session.send_keys("Enter")
        screen = session.wait_for_text("O.K.   Konfiguracny subor bol ulozeny.")
        self.assertNotIn("neplatna", screen)
        expected = b"ADRESY.ktk\r\n" + self.data.encode() + b"\r\n 7\r\n"
        self.assertEqual(self.read("DATA/konfig.dtb"), expected)
        self.assertEqual(sorted(os.listdir(self.data)), ["ADRESY.ktk", "konfig.dtb"])
        session.send_keys("C-c")
        self.assertEqual(session.wait_for_exit(), 255)


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    arguments, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(arguments.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
