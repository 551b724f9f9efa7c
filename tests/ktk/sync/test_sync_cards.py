#!/usr/bin/env python3
"""ktk sync with what a record cannot hold as it is, against a real Radicale
with vdirsyncer and khard for the phone: a phone's card with characters that
code page 852 lacks comes here as import --fit stores it and keeps them on
the server, also when both sides edit it later; a record with a TAB goes up
with a blank (ktk never writes what it would not take back), and a card with
a TAB comes here with a blank. Each change is told once.

Usage: test_sync_cards.py --ktk PATH [unittest arguments]
"""
import sys
import unittest

import dav_servers
import sync_fixture
from sync_fixture import SyncTest, record, yaml_indented, yaml_line
from test_sync_faults import server_cards


class Cards(SyncTest, unittest.TestCase):
    server_class = dav_servers.Radicale

    def card_of(self, uid):
        """The server's card with the UID, as the server keeps it."""
        found = [text for text in server_cards(self.server, self.book).values() if "UID:%s\r\n" % uid in text
                 or "UID:%s\n" % uid in text]
        self.assertEqual(len(found), 1, uid)
        return found[0]

    def test_a_phone_card_with_what_code_page_852_lacks_comes_fitted_and_keeps_it_there(self):
        people = [record("Ján", "Kováč", "Žilina", "0905 1"), record("Eva", "Kráľová", "Nitra", "037 1")]
        self.write_records(people)
        self.sync()
        self.phone.sync()
        self.add_on_phone("jorgen", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:j-1\r\nFN:Jørgen Ødegård\r\n"
                                    "N:Ødegård;Jørgen;;;\r\nTEL;TYPE=home:+47 22 1\r\nNOTE:volať 😀\r\nEND:VCARD\r\n")
        out, _ = self.sync()
        self.assertIn("new here: JORGEN ODEGARD", out)
        self.assertIn('fitted: JORGEN ODEGARD: field "Meno": "Jørgen" \u2192 "Jorgen"', out)
        self.assertIn('fitted: JORGEN ODEGARD: field "Poznamky": "volať 😀" \u2192 "volať"', out)
        self.assertIn("3 values fitted", out)
        jorgen = record("Jorgen", "Odegard", phone="+47 22 1", notes="volať")
        self.assertEqual(self.records(), people + [jorgen])
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)

        # A card paired before gains an emoji on the phone.
        self.edit_on_phone("Kráľová", yaml_line("Note", "zavolaj 📞"))
        out, _ = self.sync()
        self.assertIn("updated here: record 2, EVA KRáľOVá", out)
        self.assertIn('fitted: record 2, EVA KRáľOVá: field "Poznamky": "zavolaj 📞" \u2192 "zavolaj"', out)
        self.assertEqual(self.records()[1], record("Eva", "Kráľová", "Nitra", "037 1", notes="zavolaj"))

        # Edited on both sides: the record's change goes into the card's
        # address alone, the phone's comes here, and the card keeps what
        # code page 852 lacks.
        code, _, err = self.ktk("edit", self.database, "3", "Mesto=Martin")
        self.assertEqual(code, 0, err)
        code, _, err = self.ktk("edit", self.database, "2", "Ulica=Hlavná 1")
        self.assertEqual(code, 0, err)
        self.phone.sync()
        self.edit_on_phone("Ødegård", yaml_indented("Phone", "home", "+47 22 2"))
        out, _ = self.sync()
        self.assertIn("updated there: record 3, JORGEN ODEGARD", out)
        self.assertIn("updated here: record 3, JORGEN ODEGARD", out)
        self.assertIn("updated there: record 2, EVA KRáľOVá", out)
        self.assertNotIn("fitted", out)
        self.assertEqual(self.records(), [people[0], record("Eva", "Kráľová", "Nitra", "037 1", street="Hlavná 1",
                                                            notes="zavolaj"),
                                          record("Jorgen", "Odegard", "Martin", "+47 22 2", notes="volať")])
        card = self.card_of("j-1")
        for kept in ("Jørgen", "Ødegård", "volať 😀", "+47 22 2"):
            self.assertIn(kept, card)
        self.assertIn(";MARTIN;", card)
        self.assertIn("zavolaj 📞", self.card_of(self.uid_of("Kráľová")))
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)
        self.assertEqual(len(server_cards(self.server, self.book)), 3)

    def test_a_tab_goes_up_as_a_blank_and_comes_here_as_one(self):
        # A TAB in a record (typed there, or from another program): the card
        # gets a blank, the record keeps its line as it is; so for a value
        # that search would take for a separator.
        people = [record("Ján", "Kováč", "Žilina", notes="-- nevolať"),
                  record("Eva", "Kráľová", "Nitra", notes="volať\tvečer")]
        self.write_records(people)
        before = self.database.read_bytes()
        out, _ = self.sync()
        self.assertIn('fitted: record 2, EVA KRáľOVá: field "Poznamky": "VOLAť\u25cbVEčER" \u2192 "VOLAť VEčER"', out)
        self.assertIn('fitted: record 1, JáN KOVáč: field "Poznamky": "-- NEVOLAť" \u2192 " -- NEVOLAť"', out)
        self.assertIn("2 uploaded, 2 values fitted", out)
        self.assertEqual(self.database.read_bytes(), before)
        self.phone.sync()
        card = self.card_of(self.uid_of("Kráľová"))
        self.assertNotIn("\t", card)
        self.assertIn("VEČER", card)  # every letter in capitals
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)
        # With the state lost, the record still pairs with its card.
        self.state_file.unlink()
        out, _ = self.sync()
        self.assertIn("2 paired", out)
        self.assertNotIn("uploaded", out)
        # A change here of another field goes up without telling the fit again.
        code, _, err = self.ktk("edit", self.database, "2", "Mesto=Senec")
        self.assertEqual(code, 0, err)
        out, _ = self.sync()
        self.assertIn("updated there: record 2, EVA KRáľOVá", out)
        self.assertNotIn("fitted", out)
        # The phone's change of that card comes here, and the TAB stays in
        # the line nobody changed.
        self.phone.sync()
        self.edit_on_phone("Kráľová", yaml_indented("Phone", "home", "037 2"))
        out, _ = self.sync()
        self.assertIn("updated here: record 2, EVA KRáľOVá", out)
        self.assertNotIn("fitted", out)
        self.assertEqual(self.records()[1], record("Eva", "Kráľová", "Senec", "037 2", notes="volať\tvečer"))
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)

        # A card with a TAB, as an older ktk uploaded it: taken with a
        # blank, and the phone's later change arrives.
        self.add_on_phone("tab", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:t-1\r\nFN:Peter Horváth\r\nN:Horváth;Peter;;;\r\n"
                                 "NOTE:a\tb\r\nEND:VCARD\r\n")
        out, _ = self.sync()
        self.assertIn('fitted: PETER HORVáTH: field "Poznamky": "a\u25cbb" \u2192 "a b"', out)
        self.assertEqual(self.records()[2], record("Peter", "Horváth", notes="a b"))
        self.edit_on_phone("Horváth", yaml_indented("Phone", "home", "033 1"))
        out, _ = self.sync()
        self.assertIn("updated here: record 3, PETER HORVáTH", out)
        self.assertEqual(self.records()[2], record("Peter", "Horváth", phone="033 1", notes="a b"))

    def test_a_card_of_an_e_mail_address_alone_is_told_on_every_run_a_group_once(self):
        self.write_records([record("Ján", "Kováč", "Žilina")])
        self.sync()
        self.add_on_phone("skupina", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:g-1\r\nFN:Rodina\r\nN:Rodina;;;;\r\n"
                                     "X-ADDRESSBOOKSERVER-KIND:group\r\nEND:VCARD\r\n")
        self.add_on_phone("posta", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:m-1\r\nFN:eva@example.sk\r\n"
                                   "EMAIL:eva@example.sk\r\nEND:VCARD\r\n")
        out, _ = self.sync()
        self.assertIn("left on the server: eva@example.sk: nothing storable (not stored: EMAIL \u00d71)", out)
        self.assertIn("2 left on the server", out)
        self.assertIn("left on the server: Rodina: a group card, not a person", out)
        # The card of an e-mail address alone waits for a name: told again,
        # as it was, until it changes or goes; the group is the phone's own,
        # told once. By a run that
        # has only the changes since the last one (which writes nothing, its
        # state telling the same), and by a listing of the whole book (a
        # token the server forgot).
        told = ["ktk sync: %s: 1 left on the server" % self.database,
                "left on the server: eva@example.sk: nothing storable (not stored: EMAIL \u00d71)"]
        files = {path.name: (path.stat().st_ino, path.stat().st_mtime_ns) for path in self.folder.iterdir()}
        out, _ = self.sync()
        self.assertEqual(sorted(out.splitlines()), told)
        self.assertEqual({path.name: (path.stat().st_ino, path.stat().st_mtime_ns) for path in self.folder.iterdir()},
                         files)
        lines = self.state_file.read_bytes().split(b"\r\n")
        self.state_file.write_bytes(b"\r\n".join(b"token\thttp://zabudnuty/1" if line.startswith(b"token\t")
                                                else line for line in lines))
        out, _ = self.sync()
        self.assertEqual(sorted(out.splitlines()), told)
        self.assertEqual(self.records(), [record("Ján", "Kováč", "Žilina")])

    def test_a_paired_card_turned_into_a_group_is_skipped_and_changes_nothing_here(self):
        people = [record("Ján", "Kováč", "Žilina"), record("Eva", "Kráľová", "Nitra")]
        self.write_records(people)
        self.sync()
        self.phone.sync()
        for path in self.phone.card_files():
            text = path.read_text()
            if "KRÁĽOVÁ" in text:
                path.write_text(text.replace("END:VCARD", "X-ADDRESSBOOKSERVER-KIND:group\r\nEND:VCARD"), newline="")
        self.phone.sync()
        out, _ = self.sync(expect=3)
        self.assertIn("skipped: record 2, EVA KRáľOVá: a group card, not a person", out)
        self.assertEqual(self.records(), people)
        # Told once: the record stays as it is, paired with the card.
        self.sync()
        self.assertEqual(self.records(), people)


if __name__ == "__main__":
    sync_fixture.main(sys.argv)
