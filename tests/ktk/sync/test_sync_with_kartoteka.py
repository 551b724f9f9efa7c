#!/usr/bin/env python3
"""ktk sync and the address book on the same database: the address book in
tmux enters a record between two syncs, finds by its search what came from
the phone, and holds its lock while a sync waits for it. Radicale for the
server, vdirsyncer and khard for the phone.

    python3 test_sync_with_kartoteka.py --program build/bin/kartoteka --ktk build/bin/ktk
"""
import time
import unittest

import book_driver
import dav_servers
import sync_fixture
from book_screens import KEY_WAIT_AFTER_RECORD, LABELS, RECORD_ENTRY
from sync_fixture import SyncTest, record

PEOPLE = [record("Ján", "Kováč", "Žilina", "0905 111"), record("Eva", "Kráľová", "Nitra", "037 111"),
          record("Peter", "Horváth", "Trnava", "033 222")]
NEW_CARD = ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:z-1\r\nFN:Zuzana Malá\r\nN:Malá;Zuzana;;;\r\n"
            "ADR;TYPE=home:;;Dlhá 3;Martin;;03601;SR\r\nTEL;TYPE=cell:0944 555 666\r\nEND:VCARD\r\n")


class WithTheAddressBook(SyncTest, unittest.TestCase):
    server_class = dav_servers.Radicale

    def setUp(self):
        sync_fixture.KTK = book_driver.TOOLS["ktk"]
        super().setUp()
        self.write_records(PEOPLE)
        (self.folder / "konfig.dtb").write_bytes(b"ADRESY.ktk\r\n\r\n4\r\n")
        self.sync()
        self.add_on_phone("zuzana", NEW_CARD)

    def test_a_record_entered_between_syncs_goes_up_and_a_card_from_the_phone_is_found(self):
        out, _ = self.sync()
        self.assertIn("new here: ZUZANA MALá", out)
        book = book_driver.Kartoteka(self, str(self.folder))
        book.wait_for_main_screen()
        # The address book's search finds what khard shows.
        screen = book.search_for("malá")
        self.assertEqual(screen.row(1).rstrip(), "Meno: ZUZANA")
        self.assertEqual(screen.row(3).rstrip(), "Ulica: DLHá 3")
        self.assertEqual(screen.row(7).rstrip(), "Telefon domov: 0944 555 666")
        book.press("n")
        book.wait_for_main_screen()
        book.press("2")
        book.type_record(["Milan", "Starý", "", "Levice"])
        book.press("x")
        book.leave(self)

        out, _ = self.sync()
        self.assertIn("uploaded: record 5, MILAN STARý", out)
        self.assert_phone_holds_the_records()
        self.assertEqual(len(self.records()), 5)

    def test_a_sync_waits_for_record_entry_then_gives_up_changing_nothing(self):
        # A record to upload as well: the sync waits once before it would
        # note its new card, and tells it once.
        self.write_records(PEOPLE + [record("Jozef", "Veľký", "Poprad")])
        book = book_driver.Kartoteka(self, str(self.folder))
        book.wait_for_main_screen()
        book.press("2")
        book.wait_for_text(RECORD_ENTRY)
        book.type_line("Milan")
        book.wait_for_text(LABELS[1].rstrip())
        before = self.database.read_bytes()
        state_before = self.state_file.read_bytes()

        start = time.monotonic()
        out, err = self.sync(expect=2)
        self.assertGreaterEqual(time.monotonic() - start, 10)
        self.assertLess(time.monotonic() - start, 18)
        self.assertEqual(err.count("another program is writing it"), 1, err)
        self.assertRegex(out, r"stopped: another program is writing it .*; nothing done; not done: 1 to upload, "
                              r"1 new to append here; the next sync goes on from here\n$")
        self.assertEqual(self.database.read_bytes(), before)
        self.assertEqual(self.state_file.read_bytes(), state_before)

        book.type_line("Starý")
        for label in LABELS[2:]:
            book.wait_for_screen(lambda screen, label=label: screen.find(label.rstrip()) is not None,
                                 "the label %r" % label)
            book.press("Enter")
        book.wait_for_text(KEY_WAIT_AFTER_RECORD)
        book.press("x")
        book.leave(self)
        out, _ = self.sync()
        self.assertIn("uploaded: record 4, JOZEF VEľKý", out)
        self.assertIn("uploaded: record 5, MILAN STARý", out)
        self.assertIn("new here: ZUZANA MALá", out)
        self.assertEqual(self.ktk("check", self.database)[0], 0)
        self.assert_phone_holds_the_records()


if __name__ == "__main__":
    book_driver.run_tests("--ktk")
