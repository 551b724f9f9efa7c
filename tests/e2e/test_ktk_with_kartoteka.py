"""ktk and the address book on the same database at once: the address book in
tmux entering a record while ktk imports; neither loses the other's records.
And what ktk imports from other programs' files (a Google CSV, an Apple vCard
fitted into code page 852) is what the address book's search finds.

    python3 test_ktk_with_kartoteka.py --program build/bin/kartoteka --ktk build/bin/ktk
"""

import subprocess
import time

import book_driver
from book_screens import KEY_WAIT_AFTER_RECORD, LABELS, RECORD_ENTRY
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


if __name__ == "__main__":
    book_driver.run_tests("--ktk")
