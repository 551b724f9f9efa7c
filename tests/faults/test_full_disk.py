#!/usr/bin/env python3
"""A full disk on the real kartoteka: a file-size limit set on the running
program (writes then fail with EFBIG) and, where mounting is allowed, a
tmpfs filled to the last byte (ENOSPC). During record entry, creation and
every save of "konfig.dtb": the program's message, never a false "O.K.",
keys still answered, "konfig.dtb" the old three lines or the new three,
every database whole with no stored record lost or altered.

    PYTHONPATH=tests/e2e:tests/faults python3 test_full_disk.py --program build-test/bin/kartoteka
"""

import os
import signal
import unittest

import book_driver
import tiny_disk
from book_driver import Kartoteka
from book_files import (CONFIG_NAME, HORVATH, KRALOVA, NOVAK, assert_config,
                        assert_database, database_bytes, leftovers, make_book, make_folder,
                        records_filling, stored, write_file)
from book_screens import (CONFIG_FAILED, CONFIG_SAVED, CONFIGURATION, CONFIGURATION_NAME,
                          CREATION_NAME, KEY_WAIT_AFTER_RECORD, LABELS, MAIN_MENU, PATH_INVALID,
                          RECORD_FAILED, database_created, database_not_created, old_database_kept)

BOOK = [stored(NOVAK), stored(KRALOVA)]
# Room for a few bytes but for no "konfig.dtb" and no database's first line.
TINY_LIMIT = 3


def record_bytes(values, number):
    """Bytes that appending the record closed by separator `number` adds."""
    return sum(len(value) + 2 for value in values) + len(f"--{number}") + 2


def enter_record(book, values):
    """From the main screen or a key wait: "2", the values; gives the echo screen."""
    book.press("2")
    book.wait_for_text(LABELS[0])
    for value in values:
        book.type_line(value)
    return book.wait_for_text(KEY_WAIT_AFTER_RECORD)


# ---- File-size limits ---------------------------------------------------------------


class FileSizeLimit(unittest.TestCase):

    def setUp(self):
        self.folder = make_folder(self)
        self.old_config = make_book(self.folder, BOOK)
        self.database = os.path.join(self.folder, "ADRESY.ktk")
        self.config = os.path.join(self.folder, CONFIG_NAME)

    def tearDown(self):
        self.assertEqual(leftovers(self.folder), [], "temporary files left behind")

    def test_record_entry_keeps_all_or_none_of_the_record(self):
        book = Kartoteka(self, self.folder)
        book.wait_for_text(MAIN_MENU)
        size = os.path.getsize(self.database)
        needed = record_bytes(HORVATH, 4)
        # Room for nothing, one byte, half the record, all of it but its
        # last byte: the record is refused whole, again and again.
        for room in (0, 1, needed // 2, needed - 1):
            with self.subTest(room=room):
                book.set_file_size_limit(size + room)
                screen = enter_record(book, HORVATH)
                self.assertIn(RECORD_FAILED, screen)
                assert_database(self, self.database, BOOK)
        # Exactly room enough: stored, numbered as if nothing had failed.
        book.set_file_size_limit(size + needed)
        screen = enter_record(book, HORVATH)
        self.assertNotIn(RECORD_FAILED, screen)
        assert_database(self, self.database, BOOK + [stored(HORVATH)])
        book.press("x")  # no menu choice: the main screen stays
        book.leave(self)
        assert_config(self, self.config, ["ADRESY.ktk", self.folder, "4"])

    def test_break_mid_record_keeps_none_of_it(self):
        # The break completes the record, but the disk takes none of it.
        book = Kartoteka(self, self.folder)
        book.wait_for_text(MAIN_MENU)
        book.set_file_size_limit(os.path.getsize(self.database) + 10)
        book.press("2")
        book.wait_for_text(LABELS[0])
        for value in HORVATH[:3]:
            book.type_line(value)
        book.wait_for_text(LABELS[3])
        book.send_signal(signal.SIGTERM)
        self.assertEqual(book.wait_for_end(), 255)
        assert_database(self, self.database, BOOK)
        assert_config(self, self.config, self.old_config)

    def test_exit_keeps_the_old_configuration(self):
        book = Kartoteka(self, self.folder)
        book.wait_for_text(MAIN_MENU)
        book.set_file_size_limit(TINY_LIMIT)
        book.leave(self, config_saved=False)
        assert_config(self, self.config, self.old_config)
        assert_database(self, self.database, BOOK)

    def test_creation_that_cannot_write_the_database_keeps_the_old_one(self):
        existing = os.path.join(self.folder, "NOVA.ktk")
        write_file(existing, database_bytes([stored(HORVATH)]))
        book = Kartoteka(self, self.folder)
        book.wait_for_text(MAIN_MENU)
        book.set_file_size_limit(TINY_LIMIT)
        book.press("1")
        book.wait_for_text(CREATION_NAME)
        book.type_line("NOVA")
        book.type_line(self.folder)
        screen = book.wait_for_text(database_not_created("NOVA.ktk"))
        self.assertNotIn("bola vytvorena", str(screen))
        assert_database(self, existing, [stored(HORVATH)])
        assert_config(self, self.config, self.old_config)
        self.assertEqual(sorted(os.listdir(self.folder)), ["ADRESY.ktk", "NOVA.ktk", CONFIG_NAME])

        # With room again the key that ended the message starts the name.
        book.set_file_size_limit(1 << 20)
        book.press("N")
        book.wait_for_text(CREATION_NAME + "N")
        book.type_line("OVA")
        book.type_line(self.folder)
        book.wait_for_text(database_created("NOVA.ktk"))
        book.wait_for_text(old_database_kept("NOVA.ktk.bak"))
        assert_database(self, existing, [])
        assert_database(self, existing + ".bak", [stored(HORVATH)])
        assert_config(self, self.config, ["NOVA.ktk", self.folder, "1"])
        book.press("x")
        book.leave(self)

    def test_creation_that_cannot_save_the_configuration(self):
        book = Kartoteka(self, self.folder)
        book.wait_for_text(MAIN_MENU)
        # Room for the new database's first line, not for "konfig.dtb".
        book.set_file_size_limit(len(b"--1\r\n"))
        book.press("1")
        book.wait_for_text(CREATION_NAME)
        book.type_line("NOVA")
        book.type_line(self.folder)
        screen = book.wait_for_text(CONFIG_FAILED)
        self.assertIn(database_created("NOVA.ktk"), screen)
        assert_database(self, os.path.join(self.folder, "NOVA.ktk"), [])
        assert_config(self, self.config, self.old_config)
        book.press("x")
        book.leave(self, config_saved=False)
        assert_config(self, self.config, self.old_config)
        assert_database(self, self.database, BOOK)

    def test_configuration_whose_first_save_fails_starts_over(self):
        write_file(os.path.join(self.folder, "INA.ktk"), database_bytes([stored(HORVATH)]))
        book = Kartoteka(self, self.folder)
        book.wait_for_text(MAIN_MENU)
        book.set_file_size_limit(TINY_LIMIT)
        book.press("4")
        book.wait_for_text(CONFIGURATION_NAME)
        book.type_line("INA")
        book.type_line(self.folder)
        screen = book.wait_for_text(PATH_INVALID)
        self.assertNotIn("O.K.", str(screen))
        assert_config(self, self.config, self.old_config)

        book.set_file_size_limit(1 << 20)
        book.press("I")
        book.wait_for_screen(lambda s: s.row(5).startswith("I") and CONFIGURATION in s.row(1),
                             "the configuration screen anew")
        book.type_line("NA")
        book.type_line(self.folder)
        book.wait_for_text(CONFIG_SAVED)
        new_config = ["INA.ktk", self.folder, "3"]
        assert_config(self, self.config, new_config)
        book.press("x")
        book.leave(self)
        assert_config(self, self.config, new_config)
        assert_database(self, self.database, BOOK)


# ---- A file system filled to the last byte ---------------------------------------


class TinyDiskFull(unittest.TestCase):

    def setUp(self):
        reason = tiny_disk.tiny_disks_available()
        if reason is not None:
            self.skipTest(reason)
        self.folder = make_folder(self)

    def test_record_entry_and_exit_on_a_full_disk(self):
        tiny_disk.mount_tiny_disk(self, self.folder)
        records = records_filling(2 * tiny_disk.BLOCK_SIZE)
        old_config = make_book(self.folder, records)
        tiny_disk.fill_disk(self.folder)
        book = Kartoteka(self, self.folder)
        book.wait_for_text(MAIN_MENU)
        self.assertIn(RECORD_FAILED, enter_record(book, HORVATH))
        book.press("x")
        book.leave(self, config_saved=False)
        assert_database(self, os.path.join(self.folder, "ADRESY.ktk"), records)
        assert_config(self, os.path.join(self.folder, CONFIG_NAME), old_config)
        self.assertEqual(leftovers(self.folder), [])

    def test_configuration_whose_second_save_fails(self):
        # The directory "sub" holds the database; "sub/sub", where the second
        # change of directory leads, is a full disk.
        sub = os.path.join(self.folder, "sub")
        inner = os.path.join(sub, "sub")
        os.makedirs(inner)
        old_config = make_book(self.folder, BOOK)
        write_file(os.path.join(sub, "INA.ktk"), database_bytes([stored(HORVATH)]))
        tiny_disk.mount_tiny_disk(self, inner)
        tiny_disk.fill_disk(inner)
        book = Kartoteka(self, self.folder)
        book.wait_for_text(MAIN_MENU)
        book.press("4")
        book.wait_for_text(CONFIGURATION_NAME)
        book.type_line("INA")
        book.type_line("sub")
        screen = book.wait_for_text(CONFIG_FAILED)
        self.assertNotIn("O.K.", str(screen))
        new_config = ["INA.ktk", "sub", "3"]
        assert_config(self, os.path.join(sub, CONFIG_NAME), new_config)
        self.assertFalse(os.path.exists(os.path.join(inner, CONFIG_NAME)))
        self.assertEqual(leftovers(inner), [])
        # The program goes on at the main screen, in the full directory:
        # exit's save fails there too and says so.
        book.press("x")
        book.leave(self, config_saved=False)
        assert_config(self, os.path.join(self.folder, CONFIG_NAME), old_config)
        assert_database(self, os.path.join(sub, "INA.ktk"), [stored(HORVATH)])


if __name__ == "__main__":
    tiny_disk.tiny_disks_available()
    book_driver.run_tests()
