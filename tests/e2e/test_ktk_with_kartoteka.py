"""ktk and the address book on the same database at once: the address book in
tmux entering a record while ktk imports; neither loses the other's records.
And what ktk imports from other programs' files (a Google CSV, an Apple vCard
fitted into code page 852) is what the address book's search finds; record
entry waits for the database's lock with its screen up.

    python3 test_ktk_with_kartoteka.py --program build/bin/kartoteka --ktk build/bin/ktk
"""

import os
import signal
import subprocess
import time

import book_driver
from book_screens import (DROPPED, KEY_WAIT_AFTER_RECORD, LABELS, NOT_FOUND, RECORD_ENTRY, SEARCH_TERM,
                          cannot_append)
from test_kartoteka import AddressBookTest, dos_lines

CARD = b"BEGIN:VCARD\r\nVERSION:4.0\r\nN:Kral;Eva;;;\r\nEND:VCARD\r\n"


class ImportDuringRecordEntry(AddressBookTest):

    def ktk(self, *args, timeout=60):
        result = subprocess.run([book_driver.TOOLS["ktk"], *args], cwd=self.folder, capture_output=True,
                                timeout=timeout)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_import_waits_for_record_entry_and_both_records_stay(self):
        first = dos_lines(b"--1", b"JAN", *[b""] * 10, b"--2")
        self.write("ADRESY.ktk", first)
        self.write("konfig.dtb", dos_lines(b"ADRESY.ktk", b"", b"2"))
        self.write("eva.vcf", CARD)
        book = self.start()
        book.wait_for_main_screen()
        book.press("2")
        book.wait_for_text(RECORD_ENTRY)
        book.type_line("Peter")
        book.wait_for_text(LABELS[1].rstrip())

        # Record entry holds the database: ktk waits its 10 s and gives up.
        start = time.monotonic()
        code, out, err = self.ktk("import", "ADRESY.ktk", "--from", "vcard", "eva.vcf")
        waited = time.monotonic() - start
        self.assertEqual(code, 2, out + err)
        self.assertIn("another program is writing it", err)
        self.assertGreaterEqual(waited, 10)

        # The record is finished; then the import goes through, numbered after it.
        book.type_line("Horvath")
        for label in LABELS[2:]:
            book.wait_for_screen(lambda screen, label=label: screen.find(label.rstrip()) is not None,
                                 f"the label {label!r}")
            book.press("Enter")
        book.wait_for_text(KEY_WAIT_AFTER_RECORD)
        self.assertEqual(self.ktk("import", "ADRESY.ktk", "--from", "vcard", "eva.vcf")[0], 0)
        # The next record follows the imported one, whatever the counter said.
        book.press("2")
        book.type_record(["Zuzana"])
        book.press("5")
        self.assertEqual(book.wait_for_end(timeout=10), 0)
        self.assertEqual(self.read("ADRESY.ktk"),
                         first + dos_lines(b"PETER", b"HORVATH", *[b""] * 9, b"--3",
                                           b"EVA", b"KRAL", *[b""] * 9, b"--4",
                                           b"ZUZANA", *[b""] * 10, b"--5"))
        code, out, _ = self.ktk("check", "ADRESY.ktk", "--konfig", "konfig.dtb")
        self.assertEqual(code, 0, out)


class RecordEntryWhileTheDatabaseIsLocked(AddressBookTest):
    """Another program holds the database's lock (as `flock` does here): record
    entry shows its screen and first label at once and waits for the lock; a
    Ctrl-C ends the program at once, keys typed meanwhile go into the first
    value and wait for the fields after it, and when the wait gives up they
    are dropped, never taken as menu choices."""

    # Well inside the 10 s that entry waits for the lock.
    AT_ONCE = 5

    def setUp(self):
        super().setUp()
        self.write("ADRESY.ktk", b"--1\r\n")
        self.write("konfig.dtb", dos_lines(b"ADRESY.ktk", b"", b"1"))

    def hold_the_lock(self):
        """Starts a program that holds the database's lock until it is
        stopped; returns once it holds it."""
        held = os.path.join(self.folder, "held")
        holder = subprocess.Popen(["flock", "ADRESY.ktk", "sh", "-c", f": > {held}; exec sleep 60"],
                                  cwd=self.folder, start_new_session=True)
        self.addCleanup(self.release, holder)
        deadline = time.monotonic() + book_driver.SCREEN_TIMEOUT
        while not os.path.exists(held):
            if holder.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"flock did not take the lock (exit code {holder.poll()})")
            time.sleep(0.02)
        return holder

    def release(self, holder):
        if holder.poll() is None:
            os.killpg(holder.pid, signal.SIGKILL)
        holder.wait()

    def test_entry_shows_at_once_and_goes_on_when_the_lock_is_free(self):
        book = self.start()
        book.wait_for_main_screen()
        holder = self.hold_the_lock()
        book.press("2")
        book.wait_for_screen(lambda s: s.row(1).rstrip() == RECORD_ENTRY and s.row(3) == LABELS[0].ljust(80),
                             "the entry screen's first label while the lock is held", timeout=self.AT_ONCE)
        book.type_line("Jan")
        book.wait_for_text(LABELS[0] + "Jan", timeout=self.AT_ONCE)
        self.release(holder)
        book.wait_for_text(LABELS[1].rstrip(), timeout=self.AT_ONCE)
        self.assertEqual(book.capture().row(3).rstrip(), LABELS[0] + "Jan")
        for label in LABELS[1:]:
            book.wait_for_screen(lambda screen, label=label: screen.find(label.rstrip()) is not None,
                                 f"the label {label!r}")
            book.press("Enter")
        book.wait_for_text(KEY_WAIT_AFTER_RECORD)
        book.press("5")
        self.assertEqual(book.wait_for_end(), 0)
        self.assertEqual(self.read("ADRESY.ktk"), dos_lines(b"--1", b"JAN", *[b""] * 10, b"--2"))

    def test_ctrl_c_while_waiting_for_the_lock_ends_at_once(self):
        book = self.start()
        book.wait_for_main_screen()
        self.hold_the_lock()
        book.press("2")
        book.wait_for_text(RECORD_ENTRY, timeout=self.AT_ONCE)
        book.press("C-c")
        self.assertEqual(book.wait_for_end(timeout=self.AT_ONCE), 255, str(book.capture()))
        screen = book.capture()
        self.assertEqual(screen.row(3).rstrip(), LABELS[0] + "^C")
        self.assertEqual(self.read("ADRESY.ktk"), b"--1\r\n")

    def test_keys_typed_into_a_wait_that_gives_up_are_dropped(self):
        book = self.start()
        book.wait_for_main_screen()
        self.hold_the_lock()
        started = time.monotonic()
        book.press("2")
        book.wait_for_text(LABELS[0].rstrip(), timeout=self.AT_ONCE)
        # "4" would open configuration, "1" creation, "5" end the program.
        book.type_line("Eva")
        book.wait_for_text(LABELS[0] + "Eva", timeout=self.AT_ONCE)
        book.type_line("Mala")
        book.type_text("415")
        screen = book.wait_for_text(DROPPED)
        self.assertGreaterEqual(time.monotonic() - started, 10)
        self.assertEqual([screen.row(row).rstrip() for row in range(1, 6)],
                         [RECORD_ENTRY, "-" * 17, cannot_append("ADRESY.ktk"), DROPPED, ""])
        # The message waits for a key, which is the main menu's.
        book.press("x")
        book.wait_for_main_screen()
        book.press("5")
        self.assertEqual(book.wait_for_end(), 0, str(book.capture()))
        self.assertEqual(self.read("ADRESY.ktk"), b"--1\r\n")


GOOGLE_CSV = ("First Name,Last Name,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value\r\n"
              "Eva,Kráľová,eva@example.sk,Mobile,0905 111 222\r\n").encode()
APPLE_CARD = ("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lund;Søren;;;\r\nFN:Søren Lund\r\n"
              "item1.TEL:02 444\r\nitem1.X-ABLabel:_$!<Home>!$_\r\nEND:VCARD\r\n").encode()


class SearchFindsImported(AddressBookTest):
    ktk = ImportDuringRecordEntry.ktk

    def test_search_finds_what_ktk_imported(self):
        self.write("ADRESY.ktk", b"--1\r\n")
        self.write("konfig.dtb", dos_lines(b"ADRESY.ktk", b"", b"1"))
        self.write("google.csv", GOOGLE_CSV)
        self.write("apple.vcf", APPLE_CARD)
        code, _, err = self.ktk("import", "ADRESY.ktk", "--from", "csv", "google.csv")
        self.assertEqual(code, 0, err)
        code, _, err = self.ktk("import", "ADRESY.ktk", "--from", "vcard", "--fit", "apple.vcf")
        self.assertEqual(code, 0, err)
        book = self.start()
        book.wait_for_main_screen()
        for term, rows in (("kráľová", ["Meno: EVA", "Priezvisko: KRáľOVá"]),
                           ("soren", ["Meno: SOREN", "Priezvisko: LUND"])):
            screen = book.search_for(term)
            self.assertEqual([screen.row(1).rstrip(), screen.row(2).rstrip()], rows)
            book.press("n")
            book.wait_for_main_screen()
        book.press("5")
        self.assertEqual(book.wait_for_end(timeout=10), 0)


def search_finds_nothing(book, term):
    """From the main screen: a search for `term` that finds no record, back to
    the main screen."""
    book.press("3")
    book.wait_for_text(SEARCH_TERM)
    book.type_line(term)
    book.wait_for_text(NOT_FOUND)
    book.press("Enter")
    book.wait_for_main_screen()


class CreatedAndEditedWithKtk(AddressBookTest):
    """A database made, filled, edited and thinned out by ktk alone: the
    address book started in its folder opens it without asking, search
    finds the edited record by its new value and no more the deleted one,
    and a record entered follows the renumbered ones."""
    ktk = ImportDuringRecordEntry.ktk

    def test_search_finds_the_edited_record_and_not_the_deleted_one(self):
        self.write("google.csv", GOOGLE_CSV)
        self.write("apple.vcf", APPLE_CARD)
        for args in (["create", "ADRESY.ktk", "--konfig"], ["import", "ADRESY.ktk", "--from", "csv", "google.csv"],
                     ["import", "ADRESY.ktk", "--from", "vcard", "--fit", "apple.vcf"], ["delete", "ADRESY.ktk", "1"],
                     ["edit", "ADRESY.ktk", "1", "Mesto=Trnava"]):
            code, _, err = self.ktk(*args)
            self.assertEqual(code, 0, err)
        book = self.start()
        book.wait_for_main_screen()
        screen = book.search_for("Trnava")
        self.assertEqual([screen.row(1).rstrip(), screen.row(4).rstrip()], ["Meno: SOREN", "Mesto: TRNAVA"])
        book.press("n")
        book.wait_for_main_screen()
        search_finds_nothing(book, "kráľová")
        book.press("2")
        book.type_record(["Zuzana"])
        book.press("5")
        self.assertEqual(book.wait_for_end(timeout=10), 0)
        code, out, _ = self.ktk("list", "--brief", "ADRESY.ktk")
        self.assertEqual([line.split()[:2] for line in out.splitlines()], [["1", "LUND"], ["2", "ZUZANA"]])
        self.assertEqual(self.ktk("check", "ADRESY.ktk", "--konfig", "konfig.dtb")[:2],
                         (0, "ADRESY.ktk: 2 records, no problems\n"))


class MergedWithKtk(AddressBookTest):
    """Two records of one person merged by ktk: search finds the merged
    record by a value of each, shows it whole, no longer finds what the
    merge dropped, and numbers a new record after the renumbered ones."""
    ktk = ImportDuringRecordEntry.ktk

    def test_search_finds_the_merged_record_by_the_values_of_both(self):
        jan = [b"JAN", b"NOVAK", b"HLAVNA 5", b"KOSICE", b"", b"", b"0905 123 456", b"", b"", b"", b""]
        eva = [b"EVA", b"MALA", b"", b"NITRA", *[b""] * 7]
        jan_again = [b"NOV\xa0K", b"J\xa0N", b"", b"KOSICE", b"SLOVENSKO", b"", b"+421905123456", *[b""] * 4]
        self.write("ADRESY.ktk", dos_lines(b"--1", *jan, b"--2", *eva, b"--3", *jan_again, b"--4"))
        self.write("konfig.dtb", dos_lines(b"ADRESY.ktk", b"", b"4"))
        code, out, err = self.ktk("merge", "ADRESY.ktk", "--apply", "--konfig", "konfig.dtb")
        self.assertEqual((code, out), (0, "group 1: records 1, 3 merged into one, now record 1\n"), err)
        book = self.start()
        book.wait_for_main_screen()
        merged = ["Meno: JáN", "Priezvisko: NOVáK", "Ulica: HLAVNA 5", "Mesto: KOSICE", "Stat: SLOVENSKO"]
        for term in ("Slovensko", "Hlavna 5", "Novák"):
            screen = book.search_for(term)
            self.assertEqual([screen.row(row).rstrip() for row in range(1, 6)], merged, term)
            self.assertEqual(screen.row(7).rstrip(), "Telefon domov: 0905 123 456")
            book.press("n")
            book.wait_for_main_screen()
        search_finds_nothing(book, "+421905123456")
        book.press("2")
        book.type_record(["Zuzana"])
        book.press("5")
        self.assertEqual(book.wait_for_end(timeout=10), 0)
        code, out, _ = self.ktk("list", "--brief", "ADRESY.ktk")
        self.assertEqual([line.split()[:2] for line in out.splitlines()], [["1", "NOVáK"], ["2", "MALA"],
                                                                          ["3", "ZUZANA"]])
        self.assertEqual(self.ktk("check", "ADRESY.ktk", "--konfig", "konfig.dtb")[:2],
                         (0, "ADRESY.ktk: 3 records, no problems\n"))


if __name__ == "__main__":
    book_driver.run_tests("--ktk")
