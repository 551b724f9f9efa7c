#!/usr/bin/env python3
"""The database made read-only, deleted, replaced by a folder, or its folder
removed or moved while the real kartoteka runs: between screens and in the
middle of a record. The program's message where there is one, never a false
success, keys still answered, every database whole with no stored record
lost or altered, "konfig.dtb" the old three lines or the new three.

    PYTHONPATH=tests/e2e:tests/faults python3 test_files_gone.py --program build-test/bin/kartoteka
"""

import os
import shutil
import stat
import unittest

import book_driver
from book_driver import Kartoteka
from book_files import (CONFIG_NAME, HORVATH, KRALOVA, NOVAK,
                        assert_config, assert_database, leftovers, make_book, make_folder,
                        read_file, restore_and_remove, stored, write_file)
from book_screens import (CONFIG_FAILED, CONFIG_SAVED, CONFIGURATION_NAME, CREATION_NAME,
                          KEY_WAIT_AFTER_RECORD, LABELS, MAIN_MENU, PATH_INVALID, QUESTION,
                          RECORD_FAILED, SEARCH_TERM, cannot_append, cannot_open, database_created)

BOOK = [stored(NOVAK), stored(KRALOVA)]
CANNOT_APPEND = cannot_append("ADRESY.ktk")
CANNOT_OPEN = cannot_open("ADRESY.ktk")


# ---- Faults made from outside ---------------------------------------------------


def make_read_only(path):
    os.chmod(path, stat.S_IMODE(os.stat(path).st_mode) & ~0o222)


def replace_by_folder(path):
    os.remove(path)
    os.mkdir(path)


def remove_folder(folder):
    shutil.rmtree(folder)


def move_folder(folder):
    os.rename(folder, folder + ".moved")


def remove_entry(path):
    if os.path.isdir(path):
        os.rmdir(path)
    else:
        os.remove(path)


def start_book(test):
    folder = make_folder(test)
    old_config = make_book(folder, BOOK)
    book = Kartoteka(test, folder)
    book.wait_for_text(MAIN_MENU)
    return folder, old_config, book


# ---- Between screens ----------------------------------------------------------------

# How the database is spoiled at the main screen; whether search can still
# read it; whether exit can still save "konfig.dtb"; what stays of the file.
DATABASE_FAULTS = [
    ("read_only", lambda folder: make_read_only(os.path.join(folder, "ADRESY.ktk")), True, True, BOOK),
    ("deleted", lambda folder: os.remove(os.path.join(folder, "ADRESY.ktk")), False, True, None),
    ("folder_in_its_place", lambda folder: replace_by_folder(os.path.join(folder, "ADRESY.ktk")),
     False, True, None),
    ("its_folder_removed", remove_folder, False, False, None),
]


class DatabaseSpoiledBetweenScreens(unittest.TestCase):

    def test_each_fault(self):
        for title, spoil, readable, config_saved, records in DATABASE_FAULTS:
            with self.subTest(title):
                folder, old_config, book = start_book(self)
                spoil(folder)
                book.press("2")
                screen = book.wait_for_text(CANNOT_APPEND)
                self.assertNotIn(LABELS[0], str(screen), "fields asked for although nothing can be stored")
                book.press("3")  # ends the key wait and is the next menu choice
                book.wait_for_text(SEARCH_TERM)
                book.type_line("kralova")
                if readable:
                    screen = book.wait_for_text(QUESTION)
                    self.assertEqual(screen.row(2), "Priezvisko: KRALOVA".ljust(80))
                    book.press("n")
                else:
                    book.wait_for_text(CANNOT_OPEN)
                    book.press("x")
                book.leave(self, config_saved)
                database = os.path.join(folder, "ADRESY.ktk")
                if records is not None:
                    assert_database(self, database, records)
                if os.path.isdir(folder):
                    # Nothing recorded a record that was never stored.
                    assert_config(self, os.path.join(folder, CONFIG_NAME), old_config)
                    self.assertEqual(leftovers(folder), [])
                    self.assertFalse(os.path.isfile(database) and records is None,
                                     "the program made a database of its own")
                else:
                    self.assertFalse(os.path.exists(folder), "the removed folder came back")


# ---- In the middle of a record ------------------------------------------------------

# What happens to the database while three of its fields are typed; whether
# the record must then be reported as not stored; where the folder is
# afterwards (None: gone) and whether it still holds the database.
MID_RECORD_FAULTS = [
    ("deleted", lambda folder: os.remove(os.path.join(folder, "ADRESY.ktk")), True, "", False),
    ("its_folder_removed", remove_folder, True, None, False),
    ("read_only", lambda folder: make_read_only(os.path.join(folder, "ADRESY.ktk")), False, "", True),
    ("its_folder_moved", move_folder, False, ".moved", True),
]


class DatabaseSpoiledMidRecord(unittest.TestCase):

    def test_each_fault(self):
        for title, spoil, lost, where, database_stays in MID_RECORD_FAULTS:
            with self.subTest(title):
                folder, old_config, book = start_book(self)
                book.press("2")
                book.wait_for_text(LABELS[0])
                for value in HORVATH[:3]:
                    book.type_line(value)
                book.wait_for_text(LABELS[3])
                spoil(folder)
                for value in HORVATH[3:]:
                    book.type_line(value)
                screen = book.wait_for_text(KEY_WAIT_AFTER_RECORD)
                self.assertEqual(RECORD_FAILED in screen, lost, str(screen))
                book.press("x")
                book.leave(self, config_saved=where is not None)
                if where is None:
                    self.assertFalse(os.path.exists(folder), "the removed folder came back")
                    continue
                place = folder + where
                if where:
                    self.addCleanup(restore_and_remove, place)
                    self.assertFalse(os.path.exists(folder), "the moved folder came back")
                self.assertEqual(leftovers(place), [])
                if not database_stays:
                    # Nothing counts the record that went nowhere.
                    self.assertFalse(os.path.exists(os.path.join(place, "ADRESY.ktk")))
                    assert_config(self, os.path.join(place, CONFIG_NAME), old_config)
                    continue
                # The record went into the file that holds the stored ones.
                assert_database(self, os.path.join(place, "ADRESY.ktk"), BOOK + [stored(HORVATH)])
                assert_config(self, os.path.join(place, CONFIG_NAME), old_config[:2] + ["4"])


# ---- "konfig.dtb" that may not be written ---------------------------------------------


class ConfigurationNotWritable(unittest.TestCase):

    def start(self):
        self.folder, self.old_config, self.book = start_book(self)
        self.config = os.path.join(self.folder, CONFIG_NAME)
        self.old_bytes = read_file(self.config)

    def tearDown(self):
        self.assertEqual(leftovers(self.folder), [])

    def test_exit(self):
        for spoil in (make_read_only, replace_by_folder):
            with self.subTest(spoil.__name__):
                self.start()
                spoil(self.config)
                self.book.leave(self, config_saved=False)
                if spoil is make_read_only:
                    self.assertEqual(read_file(self.config), self.old_bytes)
                else:
                    self.assertEqual(os.listdir(self.config), [])

    def test_creation(self):
        self.start()
        make_read_only(self.config)
        self.book.press("1")
        self.book.wait_for_text(CREATION_NAME)
        self.book.type_line("NOVA")
        self.book.type_line(self.folder)
        screen = self.book.wait_for_text(CONFIG_FAILED)
        self.assertIn(database_created("NOVA.ktk"), screen)
        self.assertEqual(read_file(self.config), self.old_bytes)
        assert_database(self, os.path.join(self.folder, "NOVA.ktk"), [])
        self.book.press("x")
        self.book.leave(self, config_saved=False)
        self.assertEqual(read_file(self.config), self.old_bytes)

    def test_configuration_first_save(self):
        self.start()
        make_read_only(self.config)
        self.book.press("4")
        self.book.wait_for_text(CONFIGURATION_NAME)
        self.book.type_line("ADRESY")
        self.book.type_line(self.folder)
        screen = self.book.wait_for_text(PATH_INVALID)
        self.assertNotIn("O.K.", str(screen))
        self.assertEqual(read_file(self.config), self.old_bytes)
        # Writable again: the same answers go through; the key that ended
        # the message is the name's first letter.
        os.chmod(self.config, 0o644)
        self.book.press("A")
        self.book.wait_for_screen(lambda s: s.row(5).startswith("A "), "the name asked for anew")
        self.book.type_line("DRESY")
        self.book.type_line(self.folder)
        self.book.wait_for_text(CONFIG_SAVED)
        self.book.press("x")
        self.book.leave(self, config_saved=True)
        assert_config(self, self.config, self.old_config)

    def test_configuration_second_save(self):
        # "sub" holds the database; the second change of directory leads to
        # "sub/sub", whose "konfig.dtb" may not be written.
        self.start()
        sub = os.path.join(self.folder, "sub")
        inner_config = os.path.join(sub, "sub", CONFIG_NAME)
        os.makedirs(os.path.dirname(inner_config))
        shutil.copy(os.path.join(self.folder, "ADRESY.ktk"), sub)
        for spoil in (make_read_only, replace_by_folder):
            with self.subTest(spoil.__name__):
                write_file(inner_config, self.old_bytes)
                spoil(inner_config)
                self.book.press("4")
                self.book.wait_for_text(CONFIGURATION_NAME)
                self.book.type_line("ADRESY")
                self.book.type_line("sub")
                screen = self.book.wait_for_text(CONFIG_FAILED)
                self.assertNotIn("O.K.", str(screen))
                assert_config(self, os.path.join(sub, CONFIG_NAME), ["ADRESY.ktk", "sub", "3"])
                self.assertEqual(leftovers(os.path.dirname(inner_config)), [])
                if spoil is make_read_only:
                    self.assertEqual(read_file(inner_config), self.old_bytes)
                # "4" ends the key wait and is the next menu choice: back to
                # the first folder.
                self.book.press("4")
                self.book.wait_for_text(CONFIGURATION_NAME)
                self.book.type_line("ADRESY")
                self.book.type_line(self.folder)
                self.book.wait_for_text(CONFIG_SAVED)
                self.book.press("x")
                self.book.wait_for_text(MAIN_MENU)
                os.chmod(inner_config, 0o755)
                remove_entry(inner_config)
        self.book.leave(self, config_saved=True)
        assert_config(self, self.config, self.old_config)
        assert_database(self, os.path.join(sub, "ADRESY.ktk"), BOOK)


if __name__ == "__main__":
    book_driver.run_tests()
