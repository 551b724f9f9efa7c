"""ktk and the address book on the same database at once: the address book in
tmux entering a record while ktk imports; neither loses the other's records.

    python3 test_ktk_with_kartoteka.py --program build/bin/kartoteka --ktk build/bin/ktk
"""

import argparse
import os
import subprocess
import sys
import time
import unittest

import test_kartoteka
from test_kartoteka import AddressBookTest, dos_lines

KTK = None
CARD = b"BEGIN:VCARD\r\nVERSION:4.0\r\nN:Kral;Eva;;;\r\nEND:VCARD\r\n"


class ImportDuringRecordEntry(AddressBookTest):

    def ktk(self, *args, timeout=60):
        result = subprocess.run([KTK, *args], cwd=self.folder, capture_output=True, timeout=timeout)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_import_waits_for_record_entry_and_both_records_stay(self):
        first = dos_lines(b"--1", b"JAN", *[b""] * 10, b"--2")
        self.write("ADRESY.ktk", first)
        self.write("konfig.dtb", dos_lines(b"ADRESY.ktk", b"", b"2"))
        self.write("eva.vcf", CARD)
        session = self.start()
        self.main_screen(session)
        session.send_keys("2")
        session.wait_for_text("Meno:")
        session.send_text("Peter")
        session.send_keys("Enter")
        session.wait_for_text("Priezvisko:")

        # Record entry holds the database: ktk waits its 10 s and gives up.
        start = time.monotonic()
        code, out, err = self.ktk("import", "ADRESY.ktk", "--from", "vcard", "eva.vcf")
        waited = time.monotonic() - start
        self.assertEqual(code, 2, out + err)
        self.assertIn("another program is writing it", err)
        self.assertGreaterEqual(waited, 10)

        # The record is finished; then the import goes through, numbered after it.
        session.send_text("Horvath")
        session.send_keys("Enter")
        for label in test_kartoteka.LABELS[2:]:
            session.wait_for(lambda screen, label=label: screen.find(label.rstrip()) is not None,
                             what=f"the label {label!r}")
            session.send_keys("Enter")
        session.wait_for_text("Stlacte nieco...")
        self.assertEqual(self.ktk("import", "ADRESY.ktk", "--from", "vcard", "eva.vcf")[0], 0)
        # The next record follows the imported one, whatever the counter said.
        session.send_keys("2")
        self.type_record(session, ["Zuzana"])
        session.send_keys("5")
        self.assertEqual(session.wait_for_exit(timeout=10), 0)
        self.assertEqual(self.read("ADRESY.ktk"),
                         first + dos_lines(b"PETER", b"HORVATH", *[b""] * 9, b"--3",
                                           b"EVA", b"KRAL", *[b""] * 9, b"--4",
                                           b"ZUZANA", *[b""] * 10, b"--5"))
        code, out, _ = self.ktk("check", "ADRESY.ktk", "--konfig", "konfig.dtb")
        self.assertEqual(code, 0, out)


def main():
    global KTK
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--ktk", required=True)
    arguments, rest = parser.parse_known_args()
    test_kartoteka.PROGRAM = os.path.abspath(arguments.program)
    KTK = os.path.abspath(arguments.ktk)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
