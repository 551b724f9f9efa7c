"""The address book with its database in a folder without write permission,
in tmux: "konfig.dtb" there cannot be replaced by a new file, so it is
rewritten in place, at the exit and from the configuration screen.

    PYTHONPATH=tests/e2e python3 test_locked_folder.py --program build/bin/kartoteka
"""

import os

import book_driver
from book_screens import CONFIG_FAILED, CONFIG_SAVED, CONFIGURATION_NAME, CONFIGURATION_PATH, FAREWELL
from test_kartoteka import AddressBookTest


class LockedFolder(AddressBookTest):
    """The start folder names DATA, which holds the database and an older
    "konfig.dtb" and takes no new files."""

    def setUp(self):
        super().setUp()
        self.data = os.path.join(self.folder, "DATA")
        os.mkdir(self.data)
        self.addCleanup(os.chmod, self.data, 0o755)
        self.write("konfig.dtb", b"ADRESY.ktk\r\nDATA\r\n 7\r\n")
        self.write("DATA/ADRESY.ktk", b"--1\r\n")
        self.write("DATA/konfig.dtb", b"STARA.ktk\r\nC:\\STARY\\ADRESAR\r\n120\r\n")
        os.chmod(self.data, 0o555)

    def start(self, cwd=None, env=None):
        book = super().start(cwd, env)
        book.wait_for_main_screen()
        return book

    def test_exit_saves_konfig_in_place(self):
        book = self.start()
        book.press("5")
        screen = book.wait_for_text(FAREWELL)
        self.assertNotIn(CONFIG_FAILED, screen)
        self.assertEqual(book.wait_for_end(), 0)
        self.assertEqual(self.read("DATA/konfig.dtb"), b"ADRESY.ktk\r\nDATA\r\n 7\r\n")
        self.assertEqual(sorted(os.listdir(self.data)), ["ADRESY.ktk", "konfig.dtb"])

    def test_configuration_saves_konfig_in_place(self):
        book = self.start()
        book.press("4")
        book.wait_for_text(CONFIGURATION_NAME)
        book.type_line("ADRESY")
        book.wait_for_text(CONFIGURATION_PATH)
        book.type_line(self.data)
        screen = book.wait_for_text(CONFIG_SAVED)
        self.assertNotIn("neplatna", screen)
        expected = b"ADRESY.ktk\r\n" + self.data.encode() + b"\r\n 7\r\n"
        self.assertEqual(self.read("DATA/konfig.dtb"), expected)
        self.assertEqual(sorted(os.listdir(self.data)), ["ADRESY.ktk", "konfig.dtb"])
        book.press("C-c")
        self.assertEqual(book.wait_for_end(), 255)


if __name__ == "__main__":
    book_driver.run_tests()
