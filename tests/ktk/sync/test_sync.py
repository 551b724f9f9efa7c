#!/usr/bin/env python3
"""ktk sync against real servers (Radicale with htpasswd authentication, and
Xandikos) with a real client on the other side: vdirsyncer syncing the same
book into a folder that khard reads and edits, standing for the phone.
After each scenario khard shows what the database holds.

Usage: test_sync.py --ktk PATH [unittest arguments]
"""
import os
import subprocess
import sys
import unittest
import urllib.parse

import dav_servers
from sync_fixture import (Proxy, SyncTest, capitals, database_bytes, in_capitals, is_fetch, khard_contacts, main,
                          once_at, record, stored, yaml_indented, yaml_line)

# Twelve persons: a few deletions go through, more than five wait for --force-delete.
PEOPLE = [
    record("Ján", "Kováč", "Žilina", "0905 111 222", street="Hlavná 12", code="01001", country="Slovensko",
           employment="učiteľ", work_phone="041 555", birth_number="800101/0006", notes="má psa"),
    record("Eva", "Kráľová", "Nitra", "037 111"),
    record("Peter", "Horváth", "Trnava", "033 222", employment="vodič"),
    record("Mária", "Biela", "Košice", "055 333"),
    record("Ivan", "Čierny", "Prešov", "051 444"),
    record("Zuzana", "Malá", "Martin", "043 555"),
    record("Jozef", "Veľký", "Poprad", "052 666"),
    record("Anna", "Nová", "Senica", "034 777"),
    record("Milan", "Starý", "Levice", "036 888"),
    record("Oľga", "Tichá", "Brezno", "048 999"),
    record("Štefan", "Hlučný", "Skalica", "034 000"),
    record("Dana", "Rýchla", "Zvolen", "045 123"),
]


def files_beside(database):
    """Each file in the database's folder: its inode, modification time and size."""
    return {path.name: (path.stat().st_ino, path.stat().st_mtime_ns, path.stat().st_size)
            for path in database.parent.iterdir()}


def changed(values, **fields):
    names = ["first", "surname", "street", "town", "country", "code", "phone", "employment", "work_phone",
             "birth_number", "notes"]
    out = list(values)
    for name, value in fields.items():
        out[names.index(name)] = stored(value)
    return out


class Scenarios(SyncTest):

    def start_in_step(self, people=PEOPLE):
        """The database uploaded and the phone in step with it."""
        self.write_records(people)
        out, _ = self.sync()
        self.assertEqual(out.count("uploaded: "), len(people), out)
        self.assert_phone_holds_the_records()

    def test_first_upload_reaches_the_phone_and_a_second_run_has_nothing_to_do(self):
        self.start_in_step()
        self.assertEqual(os.stat(self.state_file).st_mode & 0o777, 0o600)
        # A run with nothing to do writes nothing: no file beside the
        # database is made, replaced or touched.
        before = files_beside(self.database)
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)
        self.assertEqual(self.records(), PEOPLE)
        self.assertEqual(files_beside(self.database), before)

    def test_a_dry_run_tells_and_changes_nothing(self):
        self.start_in_step(PEOPLE[:4])
        self.add_on_phone("novy", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:n-1\r\nFN:Nový Kontakt\r\n"
                                  "N:Kontakt;Nový;;;\r\nEND:VCARD\r\n")
        self.write_records(PEOPLE[:5])
        before = (self.database.read_bytes(), self.state_file.read_bytes())
        out, _ = self.sync("--dry-run")
        self.assertIn("would upload: record 5, IVAN ČIERNY", out)
        self.assertIn("would be new here: NOVý KONTAKT", out)
        self.assertIn(": would upload 1, add 1 new here (dry run: nothing was changed)", out)
        self.assertNotIn("uploaded", out)
        self.assertEqual((self.database.read_bytes(), self.state_file.read_bytes()), before)
        self.assertEqual(len(self.phone_contacts()), 5)

    def test_several_books_are_listed_and_nothing_is_done(self):
        self.write_records(PEOPLE[:2])
        second = self.make_second_book()
        _, err = self.sync(expect=2, url=self.server.url)
        self.assertRegex(err, r"the server holds \d+ address books for this user:\n")
        # One a line, and what to do last.
        lines = err.splitlines()
        for book in (self.book, second):
            path = book[len(self.server.url) - 1:]
            self.assertEqual(len([line for line in lines if line == "  " + path or line.startswith("  %s (" % path)]),
                             1, err)
        self.assertEqual(lines[-1], "choose one with --book; nothing was changed")
        self.assertFalse(self.state_file.exists())
        out, _ = self.sync("--book", self.book.rstrip("/").rsplit("/", 1)[-1], url=self.server.url)
        self.assertEqual(out.count("uploaded: "), 2, out)

    def test_a_book_that_is_not_there_is_made_only_with_create_book(self):
        self.write_records(PEOPLE[:2])
        name = "nová kniha " + self.book.rstrip("/").rsplit("/", 1)[-1]
        _, err = self.sync("--book", name, expect=2, url=self.server.url)
        self.assertIn('\nnone is "%s" (--create-book makes it); nothing was changed' % name, err)
        self.assertFalse(self.state_file.exists())
        # A dry run says it would make it, and what it would put there.
        out, _ = self.sync("--book", name, "--create-book", "--dry-run", url=self.server.url)
        self.assertIn('no address book "%s" on the server; --create-book would make it at %s' % (name, self.server.url),
                      out)
        self.assertIn("would upload 2 (dry run: nothing was changed)", out)
        self.assertFalse(self.state_file.exists())
        _, err = self.sync("--book", name, expect=2, url=self.server.url)
        self.assertIn('none is "%s"' % name, err)
        # Asked for, it is made after it is said, then filled.
        out, _ = self.sync("--book", name, "--create-book", url=self.server.url)
        self.assertIn('no address book "%s" on the server; making it at %s' % (name, self.server.url), out)
        self.assertEqual(out.count("uploaded: "), 2, out)
        made = [line.split("\t", 1)[1] for line in self.state_file.read_text().splitlines() if line.startswith("book\t")]
        self.assertEqual(len(made), 1)
        self.assertTrue(made[0].endswith("/" + urllib.parse.quote(name) + "/"), made)
        phone = dav_servers.Phone(self.folder / "druhy-telefon", self.server, made[0])
        phone.khard_config.write_text(phone.khard_config.read_text() + "\n[vcard]\nprivate_objects = BIRTH-NUMBER,\n")
        phone.sync()
        self.assertEqual(sorted(map(in_capitals, khard_contacts(phone).values())), sorted(map(in_capitals, self.records())))
        # A book that is there is taken, not made again.
        self.state_file.unlink()
        out, _ = self.sync("--book", name, "--create-book", url=self.server.url)
        self.assertNotIn("making it", out)
        self.assertIn("2 paired", out)
        # A name that is no folder of its own makes nothing.
        for bad, said in (("a/b", 'is one folder, without "/"'), ("..", '"." and ".." name no new address book'),
                          ("x\x1by", "the control character U+001B")):
            _, err = self.sync("--book", bad, "--create-book", expect=2, url=self.server.url)
            self.assertIn(said + "; nothing was changed", err)
            self.assertNotIn("\x1b", err)

    def make_second_book(self):
        name = "druha" + self.book.rstrip("/").rsplit("/", 1)[-1]
        return self.server.make_book(("contacts/" if self.server_class is dav_servers.Xandikos else "") + name)

    def test_a_first_sync_again_after_the_state_is_lost_makes_no_duplicates(self):
        self.start_in_step()
        before = self.database.read_bytes()
        os.remove(self.state_file)
        out, _ = self.sync()
        self.assertIn("%d paired" % len(PEOPLE), out)
        self.assertNotIn("uploaded", out)
        self.assertEqual(self.database.read_bytes(), before)
        self.assert_phone_holds_the_records()

    def test_an_edit_on_each_side_reaches_the_other(self):
        self.start_in_step()
        # On the phone: a note for Eva, and an e-mail address for Peter, which
        # the database cannot hold but the server's card keeps.
        self.edit_on_phone("Kráľová", yaml_line("Note", "volať večer"))
        self.edit_on_phone("Horváth", yaml_indented("Email", "home", "peter@example.sk"))
        # Here: Peter moves to Senec (as ktk edit would change the record).
        records = self.records()
        records[2] = changed(records[2], town="Senec")
        self.write_records(records)
        out, _ = self.sync()
        self.assertIn("updated here: record 2, EVA KRáľOVá", out)
        self.assertIn("updated there: record 3, PETER HORVáTH", out)
        self.assertEqual(self.records()[1], changed(PEOPLE[1], notes="volať večer"))
        self.assertEqual(self.records()[2][3], "SENEC")
        self.assertTrue((self.folder / "ADRESY.ktk.~1~").exists())
        self.assert_phone_holds_the_records()
        peter = self.khard("show", "--format", "yaml", "uid:" + self.uid_of("Horváth"))
        self.assertIn("peter@example.sk", peter)

    def test_an_edit_here_keeps_the_phones_spelling_of_what_it_did_not_change(self):
        # The address book stores a to z in capitals ("Krátka" as "KRáTKA"):
        # a value it did not change stays as the phone wrote it, a changed
        # one goes up with every letter in capitals, and neither side sees
        # a change in the case of letters alone.
        self.write_records([])
        self.add_on_phone("kratky", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:p-1\r\nFN:Peter Krátky\r\n"
                                    "N:Krátky;Peter;;;\r\nADR;TYPE=home:;;Krátka 1;Nitra;;949 01;Slovensko\r\n"
                                    "END:VCARD\r\n")
        self.sync()
        code, _, err = self.ktk("edit", self.database, "1", "Ulica=Dlhá 2")
        self.assertEqual(code, 0, err)
        out, _ = self.sync()
        self.assertIn("1 updated there", out)
        self.phone.sync()

        def phone_lines():
            [card] = [path.read_text() for path in self.phone.card_files()]
            return sorted(line for line in card.splitlines() if line.split(":")[0] in ("FN", "N", "ADR;TYPE=home"))
        self.assertEqual(phone_lines(), ["ADR;TYPE=home:;;DLHÁ 2;Nitra;;949 01;Slovensko", "FN:Peter Krátky",
                                         "N:Krátky;Peter;;;"])
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)
        # A change there of another part leaves the record's street as typed here.
        self.edit_on_phone("Krátky", yaml_indented("Address", "City", "Levice"))
        out, _ = self.sync()
        self.assertIn("updated here: record 1", out)
        self.assertEqual(self.records(), [record("Peter", "Krátky", "Levice", street="Dlhá 2", code="949 01",
                                                 country="Slovensko")])
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)

    def test_different_fields_changed_on_both_sides_are_merged(self):
        self.start_in_step()
        self.edit_on_phone("Biela", yaml_indented("Phone", "home", "0911 000 111"))
        code, _, err = self.ktk("edit", self.database, "4", "Mesto=Bardejov")
        self.assertEqual(code, 0, err)
        out, _ = self.sync()
        self.assertEqual(self.records()[3], changed(PEOPLE[3], town="Bardejov", phone="0911 000 111"))
        self.assertIn("updated there", out)
        self.assertIn("updated here", out)
        self.assert_phone_holds_the_records()

    def test_different_fields_changed_on_both_sides_outside_ktk_are_merged(self):
        # The file written by another program, not ktk edit (which keeps the
        # values agreed on in the state): the agreed values are what each
        # side kept of them.
        self.start_in_step()
        self.edit_on_phone("Biela", yaml_indented("Phone", "home", "0911 000 111"))
        records = self.records()
        records[3] = changed(records[3], town="Bardejov")
        self.write_records(records)
        out, _ = self.sync()
        self.assertEqual(self.records()[3], changed(PEOPLE[3], town="Bardejov", phone="0911 000 111"))
        self.assertIn("updated there", out)
        self.assertIn("updated here", out)
        self.assert_phone_holds_the_records()

    def test_a_field_changed_on_both_sides_outside_ktk_shows_every_field_they_hold_differently(self):
        # Where a field changed on both sides of a record written by another
        # program, what was agreed is not known for the others either: each
        # field the two hold differently is shown, and nothing is lost.
        self.start_in_step()
        self.edit_on_phone("Biela", lambda text: yaml_indented("Address", "City", "Prešov")(
            yaml_indented("Phone", "home", "0911 000 111")(text)))
        records = self.records()
        records[3] = changed(records[3], town="Bardejov")
        self.write_records(records)
        out, _ = self.sync(expect=3)
        self.assertIn('conflict: record 4, MáRIA BIELA: Mesto here "BARDEJOV", there "PREšOV"', out)
        self.assertIn('Telefon domov here "055 333", there "0911 000 111"', out)
        self.assertEqual(self.records(), records)
        self.assertNotIn("uploaded", out)
        self.sync("--prefer", "here")
        self.assertEqual(self.records(), records)
        self.assert_phone_holds_the_records()

    def test_the_same_field_changed_on_both_sides_is_a_conflict_until_a_side_is_preferred(self):
        self.start_in_step()
        self.edit_on_phone("Čierny", yaml_indented("Address", "City", "Humenné"))
        records = self.records()
        records[4] = changed(records[4], town="Vranov")
        self.write_records(records)
        # Told again by every run, also by one told to be --quiet and by one
        # whose token the server no longer knows (the card's ETag is as the
        # state has it then).
        for forgotten, options in ((False, []), (False, ["--quiet"]), (True, [])):
            if forgotten:
                self.forget_token()
            out, _ = self.sync(*options, expect=3)
            self.assertIn('conflict: record 5, IVAN ČIERNY: Mesto here "VRANOV", there "HUMENNé"', out)
            self.assertIn(": 1 conflict\n", out)
            self.assertEqual(self.records()[4][3], "VRANOV")
            self.assertEqual(khard_town(self, "Čierny"), "HUMENNé")
        self.sync("--prefer", "there")
        self.assertEqual(self.records()[4][3], "HUMENNé")
        self.assert_phone_holds_the_records()

    def forget_token(self):
        """The state's sync token made one the server does not know."""
        lines = self.state_file.read_bytes().split(b"\r\n")
        self.state_file.write_bytes(b"\r\n".join(b"token\thttp://zabudnuty/1" if line.startswith(b"token\t") else line
                                                for line in lines))

    def test_a_token_the_server_no_longer_knows_falls_back_to_a_listing(self):
        self.start_in_step(PEOPLE[:3])
        self.forget_token()
        # A card written again as it was gets a new ETag: only a maybe, nothing changes.
        self.edit_on_phone("Kráľová", yaml_line("Note", ""))
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)
        self.assertEqual(self.records(), PEOPLE[:3])
        self.assertNotIn("zabudnuty", self.state_file.read_text())
        self.edit_on_phone("Kráľová", yaml_line("Note", "nová"))
        out, _ = self.sync()
        self.assertIn("updated here: record 2", out)
        # A card deleted there is missing from the listing: that is its deletion.
        self.remove_on_phone("Horváth")
        self.forget_token()
        out, _ = self.sync()
        self.assertIn("deleted there: record 3, PETER HORVáTH; the record is kept", out)

    def test_records_appended_during_a_sync_stay_and_go_up_next_time(self):
        proxy = Proxy(self.server.port)
        self.addCleanup(proxy.close)
        self.url = proxy.url + self.book[len(self.server.url):]
        self.start_in_step(PEOPLE[:3])
        self.add_on_phone("novy", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:n-1\r\nFN:Nový Kontakt\r\n"
                                  "N:Kontakt;Nový;;;\r\nEND:VCARD\r\n")
        records = self.records()
        records[0] = changed(records[0], town="Martin")
        self.write_records(records)

        # While ktk is on the network the address book appends a record, and
        # then the file is rewritten by another program: ktk reads it again.
        def others_write(method, path, headers):
            if method == "PUT" and not others_write.done:
                others_write.done = True
                self.write_records(self.records() + [PEOPLE[5]])
            return True
        others_write.done = False
        proxy.before = others_write
        out, _ = self.sync()
        self.assertIn("updated there: record 1", out)
        self.assertIn("new here: NOVý KONTAKT", out)
        self.assertEqual(self.records(), records + [PEOPLE[5], record("Nový", "Kontakt")])

        def others_rewrite(method, path, headers):
            if method == "PUT" and not others_rewrite.done:
                others_rewrite.done = True
                now = self.records()
                now[1] = changed(now[1], town="Senica")
                self.write_records(now)
            return True
        others_rewrite.done = False
        proxy.before = others_rewrite
        out, _ = self.sync()
        self.assertIn("uploaded: record 4, ZUZANA MALá", out)
        self.assertIn("updated there: record 2, EVA KRáľOVá", out)
        proxy.before = lambda *args: True
        self.sync()
        self.assert_phone_holds_the_records()

    def test_a_deletion_on_the_phone_keeps_the_record_until_deletions_are_applied(self):
        self.start_in_step()
        self.remove_on_phone("Malá")
        out, _ = self.sync()
        self.assertIn("deleted there: record 6, ZUZANA MALá; the record is kept", out)
        self.assertEqual(self.records(), PEOPLE)
        # Never uploaded again, and told again until it is applied.
        out, _ = self.sync()
        self.assertNotIn("uploaded: ", out)
        self.assertIn("deleted there: record 6, ZUZANA MALá; the record is kept", out)
        self.assertEqual(len(self.phone_contacts()), len(PEOPLE) - 1)
        konfig = self.folder / "konfig.dtb"
        konfig.write_bytes(b"ADRESY.ktk\r\n\r\n13\r\n")
        out, _ = self.sync("--apply-deletions", "--konfig", konfig)
        self.assertIn("deleted here: record 6, ZUZANA MALá", out)
        self.assertEqual(self.records(), PEOPLE[:5] + PEOPLE[6:])
        self.assertEqual(konfig.read_bytes(), b"ADRESY.ktk\r\n\r\n12\r\n")
        self.assert_phone_holds_the_records()

    def test_a_deletion_here_keeps_the_card_until_deletions_are_applied(self):
        self.start_in_step()
        self.write_records(PEOPLE[:7] + PEOPLE[8:])
        out, _ = self.sync()
        self.assertIn("deleted here: ANNA NOVá; its card stays on the server", out)
        self.assertEqual(len(self.phone_contacts()), len(PEOPLE))
        # Written again on the phone, the card has another ETag: the
        # deletion goes by the ETag it has now.
        self.touch_on_phone("Nová")
        out, _ = self.sync("--apply-deletions")
        self.assertIn("deleted there: ANNA NOVá", out)
        self.assert_phone_holds_the_records()

    def test_records_deleted_and_edited_with_ktk_are_a_deletion_and_an_edit_there(self):
        self.start_in_step()
        tichas_uid = self.uid_of("Tichá")
        code, _, err = self.ktk("delete", self.database, "2")
        self.assertEqual(code, 0, err)
        # Tichá moved from 10 to 9 and changed in three of her four fields;
        # a record much like the deleted one is entered after it.
        code, _, err = self.ktk("edit", self.database, "9", "Meno=Olga", "Mesto=Zvolen", "Telefon domov=045 1")
        self.assertEqual(code, 0, err)
        like_the_deleted = record("Eva", "Kráľová", "Nitra", "037 999")
        self.database.write_bytes(self.database.read_bytes() +
                                  database_bytes([like_the_deleted])[5:].replace(b"--2\r\n", b"--13\r\n"))
        out, _ = self.sync()
        self.assertIn("deleted here: EVA KRáľOVá; its card stays on the server", out)
        self.assertIn("updated there: record 9, OLGA TICHá", out)
        self.assertEqual(out.count("uploaded: "), 1, out)
        out, _ = self.sync("--apply-deletions")
        self.assertIn("deleted there: EVA KRáľOVá, as it was deleted here", out)
        self.assertNotIn("uploaded", out)
        self.assert_phone_holds_the_records()
        self.assertEqual(self.records()[8], changed(PEOPLE[9], first="Olga", town="Zvolen", phone="045 1"))
        self.assertEqual(self.uid_of("Tichá"), tichas_uid)  # the same card, edited

    def test_mass_deletions_wait_for_force(self):
        self.start_in_step()
        # A few at once go through, though they are more than a tenth.
        self.remove_on_phone("Veľký", "Nová", "Starý")
        out, _ = self.sync("--apply-deletions")
        self.assertEqual(out.count("deleted here: "), 3, out)
        self.assertEqual(self.records(), PEOPLE[:6] + PEOPLE[9:])
        # More than a few and more than a tenth wait.
        self.remove_on_phone("Kováč", "Kráľová", "Horváth", "Biela", "Čierny", "Malá")
        out, _ = self.sync("--apply-deletions", expect=3)
        self.assertIn("more than 5 and more than a tenth", out)
        self.assertEqual(self.records(), PEOPLE[:6] + PEOPLE[9:])
        self.sync("--apply-deletions", "--force-delete")
        self.assertEqual(self.records(), PEOPLE[9:])
        self.assert_phone_holds_the_records()
        # So does the last card of the book.
        self.remove_on_phone("Tichá", "Hlučný")
        self.sync("--apply-deletions")
        self.assertEqual(self.records(), PEOPLE[11:])
        self.write_records([])
        out, _ = self.sync("--apply-deletions", expect=3)
        self.assertIn("would delete the only card of the server's book", out)
        self.assertEqual(len(self.phone_contacts()), 1)

    def test_an_emptied_book_deletes_and_marks_nothing(self):
        self.start_in_step(PEOPLE[:3])
        self.remove_on_phone("Kováč", "Kráľová", "Horváth")
        out, _ = self.sync(expect=3)
        self.assertIn("the server's book is empty", out)
        self.assertEqual(self.records(), PEOPLE[:3])
        # Nothing was marked: forced, the deletions go through as marks.
        out, _ = self.sync("--force-delete")
        self.assertEqual(out.count("deleted there: "), 3, out)

    def test_cards_a_record_cannot_hold_as_they_are(self):
        # Stored as import --fit stores them where they can be, each change
        # told once; left on the server where they hold nothing for a
        # record (a group told once, an e-mail address alone on every run);
        # skipped on every run, by the name they show, where nothing of them
        # is left in code page 852.
        self.start_in_step(PEOPLE[:2])
        self.add_on_phone("skupina", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:g-1\r\nFN:Rodina\r\nN:Rodina;;;;\r\n"
                                     "X-ADDRESSBOOKSERVER-KIND:group\r\nEND:VCARD\r\n")
        self.add_on_phone("euro", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:e-1\r\nFN:Euro Banka\r\nN:Banka;Euro;;;\r\n"
                                  "NOTE:poplatok 5 €\r\nEND:VCARD\r\n")
        self.add_on_phone("novy", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:n-1\r\nFN:Nový Kontakt\r\n"
                                  "N:Kontakt;Nový;;;\r\nTEL;TYPE=cell:0944 1\r\nEND:VCARD\r\n")
        self.add_on_phone("posta", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:m-1\r\nFN:eva@example.sk\r\n"
                                   "EMAIL:eva@example.sk\r\nEND:VCARD\r\n")
        self.add_on_phone("ivan", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-1\r\nFN:Иван Петров\r\n"
                                  "N:Петров;Иван;;;\r\nEND:VCARD\r\n")
        euro = record("Euro", "Banka", notes="poplatok 5 EUR")
        novy = record("Nový", "Kontakt", phone="0944 1")
        out, _ = self.sync(expect=3)
        self.assertIn("left on the server: Rodina: a group card, not a person", out)
        self.assertIn("left on the server: eva@example.sk: nothing storable (not stored: EMAIL \u00d71)", out)
        self.assertIn('fitted: EURO BANKA: field "Poznamky": "poplatok 5 €" \u2192 "poplatok 5 EUR"', out)
        self.assertIn("new here: NOVý KONTAKT", out)
        self.assertIn("skipped: Иван Петров: none of its values keeps a character that code page 852 has", out)
        self.assertIn("2 new here, 2 left on the server, 1 value fitted, 1 skipped", out)
        self.assertEqual(sorted(self.records()), sorted(PEOPLE[:2] + [euro, novy]))
        self.assert_state_points_at_the_records()
        # What was done is not told again; what waits is.
        out, _ = self.sync(expect=3)
        self.assertEqual(sorted(out.splitlines()[:-1]), [
            "left on the server: eva@example.sk: nothing storable (not stored: EMAIL \u00d71)",
            "skipped: Иван Петров: none of its values keeps a character that code page 852 has (field \"Meno\": "
            "\"Иван\")"])
        self.assertIn("1 left on the server, 1 skipped", out.splitlines()[-1])
        # Mended on the phone, both come here; the group stays where it is.
        self.add_on_phone("ivan", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-1\r\nFN:Ivan Petrov\r\n"
                                  "N:Petrov;Ivan;;;\r\nNOTE:Иван\r\nEND:VCARD\r\n")
        self.add_on_phone("posta", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:m-1\r\nFN:Eva Pošta\r\n"
                                   "N:Pošta;Eva;;;\r\nEMAIL:eva@example.sk\r\nEND:VCARD\r\n")
        out, _ = self.sync()
        self.assertEqual(out.count("new here: "), 2, out)
        self.assertIn('fitted: IVAN PETROV: field "Poznamky": "Иван" \u2192 ""', out)
        self.assertEqual(sorted(self.records()),
                         sorted(PEOPLE[:2] + [euro, novy, record("Ivan", "Petrov"), record("Eva", "Pošta")]))
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)

    def test_a_card_changed_during_the_sync_is_merged_by_the_next_run(self):
        proxy = Proxy(self.server.port)
        self.addCleanup(proxy.close)
        self.url = proxy.url + self.book[len(self.server.url):]
        self.start_in_step(PEOPLE[:3])
        records = self.records()
        records[1] = changed(records[1], town="Piešťany")
        self.write_records(records)

        # Just before ktk's PUT, the phone changes the same card's note.
        def phone_first(method, path, headers):
            if method == "PUT" and "If-Match" in headers and not phone_first.done:
                phone_first.done = True
                self.edit_on_phone("Kráľová", yaml_line("Note", "nové číslo"))
            return True
        phone_first.done = False
        proxy.before = phone_first
        out, _ = self.sync(expect=3)
        self.assertIn("skipped: record 2, EVA KRáľOVá: the card changed on the server during the sync", out)
        proxy.before = lambda *args: True
        self.sync()
        self.assertEqual(self.records()[1], changed(PEOPLE[1], town="Piešťany", notes="nové číslo"))
        self.assert_phone_holds_the_records()

    def test_a_card_deleted_between_the_listing_and_its_fetch_changes_nothing_here(self):
        proxy = Proxy(self.server.port)
        self.addCleanup(proxy.close)
        self.url = proxy.url + self.book[len(self.server.url):]
        self.start_in_step(PEOPLE[:3])
        self.edit_on_phone("Kráľová", yaml_line("Note", "zmenená"))

        proxy.before = once_at(is_fetch, lambda: self.remove_on_phone("Kráľová"))
        out, _ = self.sync(expect=3)
        self.assertTrue(proxy.before.done)
        self.assertIn("skipped: record 2, EVA KRáľOVá: the card went from the server during the sync", out)
        self.assertEqual(self.records(), PEOPLE[:3])
        proxy.before = lambda *args: True
        out, _ = self.sync()
        self.assertIn("deleted there: record 2, EVA KRáľOVá; the record is kept", out)
        self.assertEqual(self.records(), PEOPLE[:3])

    def test_two_cards_of_one_person_merged_here_are_one_contact_there(self):
        self.start_in_step()
        self.add_on_phone("jan1", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:jan-1\r\nFN:Ján Novák\r\nN:Novák;Ján;;;\r\n"
                                  "TEL;TYPE=home:0905 123 456\r\nEMAIL:jan@doma.sk\r\n"
                                  "ADR;TYPE=home:;;;Košice;;;\r\nEND:VCARD\r\n")
        self.add_on_phone("jan2", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:jan-2\r\nFN:Jan Novak\r\nN:Novak;Jan;;;\r\n"
                                  "TEL;TYPE=home:+421905123456\r\nEMAIL;TYPE=work:jan@firma.sk\r\n"
                                  "TITLE:učiteľ\r\nEND:VCARD\r\n")
        out, _ = self.sync()
        self.assertEqual(out.count("new here: "), 2, out)
        code, out, err = self.ktk("merge", self.database, "--apply")
        self.assertEqual((code, out.splitlines()), (0, ["group 1: records 13, 14 merged into one, now record 13"]),
                         err)
        merged = self.records()[12]
        self.assertEqual([merged[i] for i in (0, 1, 3, 7)], [stored("Ján"), stored("Novák"), stored("Košice"),
                                                               stored("učiteľ")])
        self.assertIn(merged[6], ("0905 123 456", "+421905123456"))
        out, _ = self.sync("--apply-deletions")
        self.assertIn("updated there: record 13, JáN NOVáK", out)
        self.assertIn("carried over: EMAIL ×1", out)
        self.assertEqual(out.count("deleted there: "), 1, out)
        self.assert_phone_holds_the_records()
        # khard shows one Ján Novák, and the card that stays holds the
        # e-mail addresses of both.
        jans = [line for line in self.khard("list", "--parsable", "-F", "uid,last_name").splitlines()
                if capitals(line.split("\t")[1]) == capitals("Novák")]
        self.assertEqual(len(jans), 1, jans)
        jan = self.khard("show", "--format", "yaml", "uid:" + jans[0].split("\t")[0])
        self.assertIn("jan@doma.sk", jan)
        self.assertIn("jan@firma.sk", jan)
        self.assertEqual(len(list(self.phone.cards.glob("*.vcf"))), len(PEOPLE) + 1)
        # Nothing doubled by the runs after.
        state = self.state_file.read_text()
        self.assertNotIn("merged\t", state)
        out, _ = self.sync("--apply-deletions")
        self.assertIn("in step, nothing to do", out)
        self.assertEqual(len(self.records()), len(PEOPLE) + 1)
        self.assert_phone_holds_the_records()
        self.assertEqual(len(list(self.phone.cards.glob("*.vcf"))), len(PEOPLE) + 1)


def khard_town(test, surname):
    from sync_fixture import khard_contacts
    test.phone.sync()
    return khard_contacts(test.phone)[test.uid_of(surname)][3]


class RadicaleSync(Scenarios, unittest.TestCase):
    server_class = dav_servers.Radicale

    def test_where_the_password_comes_from_and_what_is_said_without_it(self):
        secret = self.folder / "heslo"
        netrc = self.folder / ".netrc"
        right = "machine 127.0.0.1 login %s password %s\n" % (self.server.user, self.server.password)
        # (what is set up: KTK_PASSWORD, the password file's text and mode,
        # ~/.netrc's text and mode; the exit code; what is said; whether
        # anything reached the server)
        cases = [
            ("zle-heslo", None, None, 2, ["refused the user name or password (401)"], True),
            (False, None, None, 2, ["the server asks for a password (401), and none was found", "--password-file",
                                    "KTK_PASSWORD", '"machine 127.0.0.1 login anna password ..." of ~/.netrc'],
             True),
            (False, None, ("machine 127.0.0.1 login anna password zle\n", 0o600), 2,
             ["none was given with --password-file or KTK_PASSWORD", ".netrc gave none for 127.0.0.1 or one that "
              "the server refused"], True),
            (False, (self.server.password, 0o644), None, 2,
             ["heslo: others may read it (mode 0644); ktk takes a password only from a file of yours alone: "
              "chmod 600"], False),
            (False, (self.server.password, 0o640), None, 2, ["others may read it (mode 0640)"], False),
            (False, (self.server.password, 0o600), None, 0, ["2 uploaded"], True),
            (False, None, (right, 0o644), 0, ["2 uploaded", ".netrc: others may read it (mode 0644)"], True),
            (False, None, (right, 0o600), 0, ["2 uploaded"], True),
        ]
        for environment, file, netrc_file, code, said, asked in cases:
            with self.subTest(environment=environment, file=file, netrc=netrc_file):
                self.write_records(PEOPLE[:2])
                self.state_file.unlink(missing_ok=True)
                for path, given in ((secret, file), (netrc, netrc_file)):
                    path.unlink(missing_ok=True)
                    if given:
                        path.write_text(given[0] + "\n")
                        path.chmod(given[1])
                before = (self.database.read_bytes(), len(self.server.requests_logged()))
                options = ["--password-file", secret] if file else []
                out, err = self.sync(*options, expect=code, password=environment)
                for words in said:
                    self.assertIn(words, out + err)
                self.assertEqual(len(self.server.requests_logged()) > before[1], asked, err)
                if code != 0:
                    self.assertEqual(self.database.read_bytes(), before[0])
                    self.assertFalse(self.state_file.exists())
                    self.assertEqual(self.phone_contacts(), {})
                self.phone.sync("--force-delete")
                for path in self.phone.card_files():
                    path.unlink()
                self.phone.sync("--force-delete")

    def test_a_new_user_without_a_book_is_told_how_to_make_one(self):
        self.write_records(PEOPLE[:2])
        first = ["sync", self.database, "--url", self.server.url, "--user", dav_servers.NEW_USER]
        code, _, err = self.ktk(*first)
        self.assertEqual(code, 2, err)
        self.assertEqual(err.splitlines()[-1].split(": ", 2)[-1], "the server holds no address book for this user "
                         "(--book NAME --create-book makes one); nothing was changed")
        code, _, err = self.ktk(*first, "--create-book")
        self.assertEqual(code, 2, err)
        self.assertIn("--create-book makes the address book that --book names; give --book NAME", err)
        self.assertFalse(self.state_file.exists())
        code, out, err = self.ktk(*first, "--book", "kontakty", "--create-book")
        self.assertEqual(code, 0, err)
        self.assertIn('no address book "kontakty" on the server; making it at %s%s/kontakty/'
                      % (self.server.url, dav_servers.NEW_USER), out)
        self.assertIn("2 uploaded", out)
        code, out, err = self.ktk("sync", self.database)
        self.assertEqual((code, out.splitlines()[-1].split(": ")[-1]), (0, "in step, nothing to do"), err)
        self.state_file.unlink()
        code, _, err = self.ktk(*first, "--book", "ina")
        self.assertEqual(code, 2, err)
        self.assertTrue(err.endswith(": the server holds 1 address book for this user:\n  /%s/kontakty/ (kontakty)\n"
                                     'none is "ina" (--create-book makes it); nothing was changed\n'
                                     % dav_servers.NEW_USER), err)

    def exported_uids(self):
        code, out, err = self.ktk("export", self.database, "--to", "vcard")
        self.assertEqual(code, 0, err)
        return [line[4:].strip() for line in out.splitlines() if line.startswith("UID:")]

    def test_an_export_after_a_sync_carries_the_uids_the_server_has(self):
        people = PEOPLE[:4]
        self.start_in_step(people)
        self.add_on_phone("novy", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:z-telefonu-1\r\nFN:Nový Kontakt\r\n"
                                  "N:Kontakt;Nový;;;\r\nEND:VCARD\r\n")
        self.sync()
        server = {tuple(in_capitals(values)): uid for uid, values in self.phone_contacts().items()}
        self.assertEqual(self.exported_uids(), [server[tuple(in_capitals(values))] for values in self.records()])
        # Edited here since the sync, and one record added: the edited record
        # keeps its card's UID, the new one gets a UID of its own.
        records = self.records()
        edited = list(records)
        edited[1] = changed(records[1], town="Senec")
        self.write_records(edited + [record("Nový", "Záznam")])
        uids = self.exported_uids()
        self.assertEqual(uids[:5], [server[tuple(in_capitals(values))] for values in records])
        self.assertNotIn(uids[5], server.values())
        # The vCard folder is named by the same UIDs.
        code, _, err = self.ktk("export", self.database, "--to", "vdir", "-o", self.folder / "karty")
        self.assertEqual(code, 0, err)
        self.assertIn("z-telefonu-1.vcf", os.listdir(self.folder / "karty"))
        # A damaged state is told, not passed over with other UIDs.
        self.state_file.write_bytes(b"ktk-sync 1\r\nnonsense\r\n")
        code, _, err = self.ktk("export", self.database, "--to", "vcard")
        self.assertEqual(code, 2, err)
        self.assertIn("ADRESY.ktk.sync", err)

    def test_a_book_is_chosen_by_its_name_where_the_server_escapes_it(self):
        self.write_records(PEOPLE[:2])
        name = "moje kontakty " + self.book.rstrip("/").rsplit("/", 1)[-1]
        self.server.make_book(name)
        out, _ = self.sync("--book", name, url=self.server.url)
        self.assertEqual(out.count("uploaded: "), 2, out)
        self.assertIn("\nbook\t%s%s/%s/\r\n" % (self.server.url, self.server.user, name.replace(" ", "%20")),
                      self.state_file.read_bytes().decode())

    def test_a_copy_of_the_state_that_a_killed_run_left_goes_with_the_next_run(self):
        proxy = Proxy(self.server.port)
        self.addCleanup(proxy.close)
        self.url = proxy.url + self.book[len(self.server.url):]
        self.start_in_step(PEOPLE[:2])
        ended = subprocess.Popen(["true"])
        ended.wait()
        stray = self.folder / (".ADRESY.ktk.sync.%d-1-2a-0.tmp" % ended.pid)
        # (what the proxy lets through, the exit code): a run whose upload
        # fails, then one that finishes.
        runs = [(lambda method, path, headers: method != "PUT", 2), (lambda method, path, headers: True, 0)]
        for let_through, code in runs:
            stray.write_bytes(b"half a state")
            self.write_records(PEOPLE[:3])
            proxy.before = let_through
            _, err = self.sync(expect=code)
            self.assertIn("removed 1 copy of its sync state ADRESY.ktk.sync", err)
            self.assertFalse(stray.exists())
        self.assert_phone_holds_the_records()

    def test_conflicts_are_settled_one_record_at_a_time(self):
        self.start_in_step()
        records = self.records()
        for surname, town, place in (("Kráľová", "Levoča", 1), ("Čierny", "Vranov", 4), ("Starý", "Bardejov", 8)):
            self.edit_on_phone(surname, yaml_indented("Address", "City", "Humenné"))
            records[place] = changed(records[place], town=town)
        self.write_records(records)
        out, _ = self.sync(expect=3)
        self.assertEqual(out.count("conflict: "), 3, out)
        self.assertIn('conflict: record 5, IVAN ČIERNY: Mesto here "VRANOV", there "HUMENNé"; nothing changed, '
                      '--prefer here:5 or --prefer there:5 decides', out)
        # A record in no conflict is refused before anything is sent or written.
        before = (self.database.read_bytes(), self.state_file.read_bytes())
        requests = len(self.server.requests_logged())
        for wrong in (["--prefer", "there:3"], ["--prefer", "there:5", "--prefer", "here:99"]):
            _, err = self.sync(*wrong, expect=2)
            self.assertIn("record %s is in no conflict (conflicts: 2, 5, 9)" % wrong[-1][-2:].lstrip(":"), err)
        self.assertEqual([method for method, _ in self.server.requests_logged()[requests:]
                          if method in ("PUT", "DELETE")], [])
        self.assertEqual((self.database.read_bytes(), self.state_file.read_bytes()), before)
        # One settled; the other two stay conflicts, here, there and in the status.
        out, _ = self.sync("--prefer", "there:5", expect=3)
        self.assertIn("updated here: record 5, IVAN ČIERNY", out)
        self.assertEqual(out.count("conflict: "), 2, out)
        self.assertEqual([self.records()[i][3] for i in (1, 4, 8)], ["LEVOčA", "HUMENNé", "BARDEJOV"])
        code, status, _ = self.ktk("sync", self.database, "--status")
        self.assertEqual(code, 3, status)
        self.assertEqual([line for line in status.splitlines() if "conflict: " in line], [
            '  conflict: record 2, EVA KRáľOVá: Mesto here "LEVOčA", there "HUMENNé"; nothing changed, '
            '--prefer here:2 or --prefer there:2 decides',
            '  conflict: record 9, MILAN STARý: Mesto here "BARDEJOV", there "HUMENNé"; nothing changed, '
            '--prefer here:9 or --prefer there:9 decides'])
        # The two others at once, each its own way.
        out, _ = self.sync("--prefer", "here:2", "--prefer", "there:9")
        self.assertNotIn("conflict: ", out)
        self.assertEqual([self.records()[i][3] for i in (1, 4, 8)], ["LEVOčA", "HUMENNé", "HUMENNé"])
        self.assert_phone_holds_the_records()

    def test_the_status_tells_each_kind_of_waiting_item_and_writes_nothing(self):
        self.start_in_step()
        self.add_on_phone("posta", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:m-1\r\nFN:eva@example.sk\r\n"
                                   "EMAIL:eva@example.sk\r\nEND:VCARD\r\n")
        self.add_on_phone("ivan", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-1\r\nFN:Иван Петров\r\n"
                                  "N:Петров;Иван;;;\r\nEND:VCARD\r\n")
        self.edit_on_phone("Čierny", yaml_indented("Address", "City", "Humenné"))
        self.remove_on_phone("Malá")
        records = self.records()
        records[4] = changed(records[4], town="Vranov")
        self.write_records(records[:7] + records[8:])  # Anna Nová deleted here
        out, _ = self.sync(expect=3)
        told = sorted(out.splitlines()[:-1])
        kinds = [("conflict: ", 'conflict: record 5, IVAN ČIERNY: Mesto here "VRANOV", there "HUMENNé"; nothing '
                                'changed, --prefer here:5 or --prefer there:5 decides'),
                 ("skipped: ", "skipped: Иван Петров: none of its values keeps a character that code page 852 has"),
                 ("deleted there: ", "deleted there: record 6, ZUZANA MALá; the record is kept"),
                 ("deleted here: ", "deleted here: ANNA NOVá; its card stays on the server"),
                 ("left on the server: ", "left on the server: eva@example.sk: nothing storable (not stored: "
                                          "EMAIL \u00d71)")]
        self.assertEqual(len(told), len(kinds), out)
        # Told again by the next run, which writes nothing; and by the
        # status, which asks no server, takes no lock and writes nothing.
        files = files_beside(self.database)
        out, _ = self.sync(expect=3)
        self.assertEqual(sorted(out.splitlines()[:-1]), told)
        self.assertEqual(files_beside(self.database), files)
        requests = len(self.server.requests_logged())
        self.server.pause()  # a status that asked it would wait for its answer
        try:
            code, status, err = self.ktk("sync", self.database, "--status", timeout=30)
        finally:
            self.server.resume()
        self.assertEqual(code, 3, status + err)
        self.assertEqual(files_beside(self.database), files)
        self.assertEqual(len(self.server.requests_logged()), requests)
        lines = status.splitlines()
        self.assertEqual(lines[0], "server:   %s (user %s)" % (self.book, self.server.user))
        self.assertEqual(lines[1], "book:     " + self.book)
        self.assertEqual(lines[2], "state:    ADRESY.ktk.sync: 12 cards paired with records, 1 card left on the server")
        self.assertRegex(lines[3], r"^last run: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ, 2 deleted on one side only, 1 left on "
                                   r"the server, 1 conflict, 1 skipped \(a later run with nothing new to tell writes "
                                   r"nothing\)$")
        self.assertEqual(lines[4], "waiting:  5")
        # Conflicts first, each kind with its own words.
        for (kind, words), line in zip(kinds, lines[5:]):
            self.assertTrue(line.startswith("  " + kind), line)
            self.assertIn(words, line)
        self.assertEqual(sorted(line[2:] for line in lines[5:]), told)
        # Settled, each goes from the status.
        self.sync("--prefer", "there:5", "--apply-deletions", expect=3)
        code, status, _ = self.ktk("sync", self.database, "--status")
        self.assertEqual(code, 3, status)
        self.assertEqual(sorted(status.splitlines()[4:]), [
            "  left on the server: eva@example.sk: nothing storable (not stored: EMAIL \u00d71)",
            "  skipped: Иван Петров: none of its values keeps a character that code page 852 has (field \"Meno\": "
            "\"Иван\")", "waiting:  2"])
        self.add_on_phone("ivan", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-1\r\nFN:Ivan Petrov\r\n"
                                  "N:Petrov;Ivan;;;\r\nEND:VCARD\r\n")
        self.add_on_phone("posta", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:m-1\r\nFN:Eva Pošta\r\n"
                                   "N:Pošta;Eva;;;\r\nEMAIL:eva@example.sk\r\nEND:VCARD\r\n")
        self.sync()
        code, status, _ = self.ktk("sync", self.database, "--status")
        self.assertEqual(code, 0, status)
        self.assertEqual(status.splitlines()[-1], "waiting:  nothing")

    def test_the_status_without_a_state_says_so(self):
        # Never synced; synced, and the state removed since; and settings an
        # earlier version kept with a password in the URL, never shown.
        older = (b"ktk-sync-settings 1\r\nurl\thttp://eva:heslo@127.0.0.1:9/dav/\r\n"
                 b"book\thttp://eva:heslo@127.0.0.1:9/dav/eva/k/\r\n")
        for settings, shown, words in (
                (None, "", "not synced yet: no sync state ADRESY.ktk.sync beside it"),
                ("synced", "server:   {book} (user {user})\nbook:     {book}\n",
                 "no sync state ADRESY.ktk.sync beside it: the next sync pairs records and cards anew"),
                (older, "server:   http://127.0.0.1:9/dav/ (user eva)\nbook:     http://127.0.0.1:9/dav/eva/k/\n",
                 "no sync state ADRESY.ktk.sync beside it: the next sync pairs records and cards anew")):
            with self.subTest(settings=settings):
                self.write_records(PEOPLE[:2])
                if settings == "synced":
                    self.sync()
                    self.state_file.unlink()
                elif settings:
                    self.settings_file.write_bytes(settings)
                files = files_beside(self.database)
                code, out, err = self.ktk("sync", self.database, "--status")
                self.assertEqual(code, 2, out + err)
                self.assertEqual(err, "ktk: %s: %s\n" % (self.database, words))
                self.assertEqual(out, shown.format(book=self.book, user=self.server.user))
                self.assertEqual(files_beside(self.database), files)

    def test_a_no_change_sync_sends_one_request(self):
        self.start_in_step()
        before = len(self.server.requests_logged())
        self.sync()
        self.assertEqual(self.server.requests_logged()[before:], [("REPORT", self.book[len(self.server.url) - 1:])])
        # Also after a card was written again (its new ETag is kept).
        self.touch_on_phone("Kráľová")
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)
        before = len(self.server.requests_logged())
        self.sync()
        self.assertEqual(self.server.requests_logged()[before:], [("REPORT", self.book[len(self.server.url) - 1:])])


class XandikosSync(Scenarios, unittest.TestCase):
    server_class = dav_servers.Xandikos


if __name__ == "__main__":
    main(sys.argv)
