#!/usr/bin/env python3
"""SIGTERM and a closed terminal (SIGHUP) at every screen of the real
kartoteka: the program ends with exit code 255, a record being typed is
completed with the values typed so far, every database stays whole with no
stored record lost or altered, and "konfig.dtb" holds the old three lines or
the new three. After SIGTERM the terminal is as it was and "^C" is shown.

    PYTHONPATH=tests/e2e:tests/faults python3 test_break_signals.py \
        --program build-test/bin/kartoteka [-k sigterm]
"""

import os
import signal
import unittest

import book_driver
from book_driver import Kartoteka
from book_files import (CONFIG_NAME, FIELD_COUNT, HORVATH, KRALOVA, NOVAK,
                        assert_config, assert_database, database_bytes, make_book,
                        make_folder, stored, write_file)
from book_screens import (CONFIG_SAVED, CONFIGURATION_NAME, CONFIGURATION_PATH, CREATION_FOLDER,
                          CREATION_NAME, CREATION_OFFER, FAREWELL, FOLDER_EXISTS,
                          KEY_WAIT_AFTER_RECORD, LABELS, MAIN_MENU, NOT_FOUND, NO_CONFIGURATION,
                          QUESTION, SAVING_CONFIG, SEARCH_TERM, database_created)

BOOK = [stored(NOVAK), stored(KRALOVA)]
EMPTY_RECORD = [""] * FIELD_COUNT
HORVATH_TYPED_THREE = stored(HORVATH)[:3] + [""] * (FIELD_COUNT - 3)


# ---- The screens ---------------------------------------------------------------


class Case:
    """A screen to break at: what the folder holds at the start, the steps
    that reach it (key names, ("line", text) typed with Enter, "{folder}"
    standing for the folder), the text that shows it is there, and what the
    files must hold afterwards: ADRESY.ktk's records, other databases, and
    the "konfig.dtb" versions any of which it may hold ("old": the lines it
    held; None: there must be no file). Databases in `others` are there from
    the start and must stay; those in `created` must be there afterwards."""

    def __init__(self, key, steps, shown, records=BOOK, config=("old",),
                 with_book=True, others=None, created=None):
        self.key = key
        self.steps = steps
        self.shown = shown
        self.records = records
        self.config = config
        self.with_book = with_book
        self.others = others or {}
        self.created = created or {}


def line(text):
    return ("line", text)


HORVATH_LINES = [line(value) for value in HORVATH]
RECORD_THEN_EXIT = ["2", *HORVATH_LINES, ("wait", KEY_WAIT_AFTER_RECORD), "5"]

CASES = [
    Case("start_up_key_wait", [], NO_CONFIGURATION,
         records=None, config=None, with_book=False),
    Case("main_screen", [], MAIN_MENU),
    Case("creation_name", ["1"], CREATION_NAME),
    Case("creation_directory", ["1", line("NOVA")], CREATION_FOLDER),
    Case("creation_done", ["1", line("NOVA"), line("{folder}")], database_created("NOVA.ktk"),
         config=[["NOVA.ktk", "{folder}", "1"]], created={"NOVA.ktk": []}),
    # The break comes while the chime plays, before or after the two files
    # are written.
    Case("creation_chime", ["1", line("NOVA"), line("{folder}")], FOLDER_EXISTS,
         config=["old", ["NOVA.ktk", "{folder}", "1"]], created={"NOVA.ktk": []}),
    Case("record_first_field", ["2"], LABELS[0], records=BOOK + [EMPTY_RECORD]),
    Case("record_mid_record", ["2", *HORVATH_LINES[:3]], LABELS[3],
         records=BOOK + [HORVATH_TYPED_THREE]),
    Case("record_key_wait", ["2", *HORVATH_LINES], KEY_WAIT_AFTER_RECORD,
         records=BOOK + [stored(HORVATH)]),
    Case("search_term", ["3"], SEARCH_TERM),
    Case("search_question", ["3", line("kralova")], QUESTION),
    Case("search_not_found", ["3", line("nikto")], NOT_FOUND),
    Case("configuration_name", ["4"], CONFIGURATION_NAME),
    Case("configuration_directory", ["4", line("INA")], CONFIGURATION_PATH),
    Case("configuration_offer", ["4", line("CHYBA"), line("{folder}")], CREATION_OFFER),
    Case("configuration_saved", ["4", line("INA"), line("{folder}")], CONFIG_SAVED,
         config=[["INA.ktk", "{folder}", "3"]], others={"INA.ktk": [stored(HORVATH)]}),
    Case("exit_message", RECORD_THEN_EXIT, SAVING_CONFIG,
         records=BOOK + [stored(HORVATH)], config=[["ADRESY.ktk", "{folder}", "4"]]),
    Case("exit_farewell", RECORD_THEN_EXIT, FAREWELL,
         records=BOOK + [stored(HORVATH)], config=[["ADRESY.ktk", "{folder}", "4"]]),
]


# ---- Running a case -------------------------------------------------------------


def prepare_folder(test, case):
    folder = make_folder(test)
    old_config = None
    if case.with_book:
        old_config = make_book(folder, BOOK)
    for name, records in case.others.items():
        write_file(os.path.join(folder, name), database_bytes(records))
    return folder, old_config


def reach(book, case, folder):
    for step in case.steps:
        if isinstance(step, tuple) and step[0] == "line":
            book.type_line(step[1].replace("{folder}", folder))
        elif isinstance(step, tuple) and step[0] == "wait":
            book.wait_for_text(step[1])
        else:
            book.press(step)
    book.wait_for_text(case.shown)


def check_files(test, case, folder, old_config):
    database = os.path.join(folder, "ADRESY.ktk")
    if case.records is None:
        test.assertFalse(os.path.exists(database))
    else:
        assert_database(test, database, case.records)
    for name, records in {**case.others, **case.created}.items():
        assert_database(test, os.path.join(folder, name), records)
    config = os.path.join(folder, CONFIG_NAME)
    if case.config is None:
        test.assertFalse(os.path.exists(config), "a break before any save wrote konfig.dtb")
    else:
        versions = [old_config if version == "old" else [part.replace("{folder}", folder) for part in version]
                    for version in case.config]
        assert_config(test, config, *versions)


def break_at(test, case, how):
    folder, old_config = prepare_folder(test, case)
    book = Kartoteka(test, folder)
    book.wait_for_text(MAIN_MENU if case.with_book else case.shown)
    reach(book, case, folder)
    if how == "sigterm":
        book.send_signal(signal.SIGTERM)
        code = book.wait_for_end()
        screen = book.capture()
        settings_after = book.terminal_settings("after")
        test.assertEqual(settings_after, book.terminal_settings("before"),
                         "the terminal was not restored")
        if case.key != "exit_farewell":
            test.assertIn("^C", screen, "the break is not shown")
    else:
        book.hang_up()
        code = book.wait_for_end()
    if case.key == "exit_farewell":
        # Everything is saved and said: the pause before the end writes
        # nothing and reads no key, so no break can take effect there and
        # the program ends as it would have.
        test.assertEqual(code, 0, "the farewell's pause was cut short")
    else:
        test.assertEqual(code, 255, "not ended by the break")
    check_files(test, case, folder, old_config)
    test.assertEqual([n for n in os.listdir(folder) if n.endswith(".tmp")], [])


class BreakAtEveryScreen(unittest.TestCase):
    pass


def add_case(case, how):
    def test(self):
        break_at(self, case, how)
    test.__doc__ = f"{how} at {case.key.replace('_', ' ')}"
    setattr(BreakAtEveryScreen, f"test_{how}_{case.key}", test)


for screen_case in CASES:
    for signal_kind in ("sigterm", "hangup"):
        add_case(screen_case, signal_kind)


if __name__ == "__main__":
    book_driver.run_tests()
