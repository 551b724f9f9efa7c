#!/usr/bin/env python3
"""ktk with the files that phones, mail programs and spreadsheets write, each
written here to its program's published format: what import stores and what
its summary names; exports with stable UIDs read by khard and
python3-vobject; list --brief; output in a locale that is not UTF-8.

Usage: test_ktk_contacts.py --ktk PATH [unittest arguments]
"""
import csv
import hashlib
import io
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest
import uuid

import test_ktk_program as base

TIMES = "\u00d7"


def csv_bytes(header, rows, delimiter=",", encoding="utf-8", bom=False):
    out = io.StringIO(newline="")
    writer = csv.writer(out, delimiter=delimiter, lineterminator="\r\n")
    writer.writerow(header)
    for row in rows:
        writer.writerow([row.get(name, "") for name in header])
    return (b"\xef\xbb\xbf" if bom else b"") + out.getvalue().encode(encoding)


def crlf(text):
    return text.strip("\n").replace("\n", "\r\n").encode() + b"\r\n"


GOOGLE_VCARD = crlf("""
BEGIN:VCARD
VERSION:3.0
FN:Ján Novák
N:Novák;Ján;;;
EMAIL;TYPE=INTERNET;TYPE=HOME:jan@example.com
EMAIL;TYPE=INTERNET;TYPE=WORK:jan.novak@firma.sk
TEL;TYPE=CELL:+421 905 123 456
TEL;TYPE=HOME:02 111 222
TEL;TYPE=WORK:02 333 444
ADR;TYPE=HOME:;;Hlavná 1;Bratislava;;81101;Slovensko
ADR;TYPE=WORK:;;Priemyselná 5;Trnava;;91701;Slovensko
ORG:Firma s.r.o.
TITLE:Účtovník
BDAY:1980-01-01
item1.URL:http\\://www.example.com
item1.X-ABLabel:_$!<HomePage>!$_
NOTE:Stretli sme sa v Tatrách
CATEGORIES:myContacts
END:VCARD
BEGIN:VCARD
VERSION:3.0
FN:eva@example.com
EMAIL;TYPE=INTERNET:eva@example.com
CATEGORIES:myContacts
END:VCARD
""")

APPLE_VCARD = crlf("""
BEGIN:VCARD
VERSION:3.0
PRODID:-//Apple Inc.//iPhone OS 17.0//EN
N:Horváthová;Mária;;;
FN:Mária Horváthová
ORG:Nemocnica;Chirurgia
item1.TEL;type=pref:0905 555 666
item1.X-ABLabel:_$!<Mobile>!$_
item2.TEL:02 444 555
item2.X-ABLabel:domov
item3.EMAIL;type=INTERNET:maria@example.sk
item3.X-ABLabel:_$!<Home>!$_
item4.ADR;type=HOME;type=pref:;;Dlhá 7;Nitra;;94901;Slovensko
item4.X-ABADR:sk
PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ
X-ABUID:1234-5678:ABPerson
END:VCARD
""")

ANDROID_VCARD = crlf("""
BEGIN:VCARD
VERSION:2.1
N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=A0tef=C3=A1nik;Milan;;;
FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Milan =C5=A0tef=C3=A1nik
TEL;CELL:+421905111222
TEL;WORK;FAX:02 999
TEL;WORK:02 123
EMAIL;HOME:milan@example.sk
NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Prv=C3=BD riadok=0D=0A=
druh=C3=BD
X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Miki;1;;;;;;;;;;;;;
END:VCARD
""")

GOOGLE_CSV_HEADER = ["First Name", "Middle Name", "Last Name", "Nickname", "File As", "Organization Name",
                     "Organization Title", "Organization Department", "Birthday", "Notes", "Photo", "Labels",
                     "E-mail 1 - Label", "E-mail 1 - Value", "Phone 1 - Label", "Phone 1 - Value", "Phone 2 - Label",
                     "Phone 2 - Value", "Address 1 - Label", "Address 1 - Formatted", "Address 1 - Street",
                     "Address 1 - City", "Address 1 - PO Box", "Address 1 - Region", "Address 1 - Postal Code",
                     "Address 1 - Country"]
GOOGLE_CSV = csv_bytes(GOOGLE_CSV_HEADER, [
    {"First Name": "Ján", "Middle Name": "Peter", "Last Name": "Novák", "Nickname": "Jano",
     "Organization Name": "Firma s.r.o.", "Organization Title": "Účtovník", "Birthday": "1980-01-01",
     "Notes": "Stretli sme sa", "Labels": "* myContacts", "E-mail 1 - Label": "* Home",
     "E-mail 1 - Value": "jan@example.com", "Phone 1 - Label": "Mobile",
     "Phone 1 - Value": "+421 905 123 456 ::: 0907 111 222", "Phone 2 - Label": "Work", "Phone 2 - Value": "02 333",
     "Address 1 - Label": "Home", "Address 1 - Formatted": "Hlavná 1\n81101 Bratislava",
     "Address 1 - Street": "Hlavná 1", "Address 1 - City": "Bratislava", "Address 1 - Postal Code": "81101",
     "Address 1 - Country": "Slovensko"},
    {"First Name": "Eva", "Last Name": "Kráľová", "Labels": "* myContacts", "Phone 1 - Label": "Home Fax",
     "Phone 1 - Value": "02 999"},
])

OUTLOOK_HEADER = ["Title", "First Name", "Middle Name", "Last Name", "Suffix", "Company", "Department", "Job Title",
                  "Business Street", "Business City", "Business State", "Business Postal Code",
                  "Business Country/Region", "Home Street", "Home City", "Home State", "Home Postal Code",
                  "Home Country/Region", "Business Fax", "Business Phone", "Home Phone", "Mobile Phone",
                  "Birthday", "E-mail Address", "E-mail Display Name", "Notes", "Web Page"]
OUTLOOK_CSV = csv_bytes(OUTLOOK_HEADER, [
    {"Title": "Ing.", "First Name": "Peter", "Last Name": "Horváth", "Company": "Horváth a syn",
     "Job Title": "Konateľ", "Business Street": "Mlynská 3", "Business City": "Košice",
     "Business Postal Code": "04001", "Business Country/Region": "Slovensko", "Business Phone": "055 123",
     "Mobile Phone": "0911 222 333", "E-mail Address": "peter@example.sk",
     "E-mail Display Name": "Peter Horváth (peter@example.sk)", "Notes": "VIP"},
])

THUNDERBIRD_HEADER = ["First Name", "Last Name", "Display Name", "Nickname", "Primary Email", "Secondary Email",
                      "Screen Name", "Work Phone", "Home Phone", "Fax Number", "Pager Number", "Mobile Number",
                      "Home Address", "Home Address 2", "Home City", "Home State", "Home ZipCode", "Home Country",
                      "Work Address", "Work Address 2", "Work City", "Work State", "Work ZipCode", "Work Country",
                      "Job Title", "Department", "Organization", "Web Page 1", "Web Page 2", "Birth Year",
                      "Birth Month", "Birth Day", "Custom 1", "Custom 2", "Custom 3", "Custom 4", "Notes", ""]
THUNDERBIRD_CSV = csv_bytes(THUNDERBIRD_HEADER, [
    {"Display Name": "Zuzana Malá", "Primary Email": "zuzana@example.sk", "Mobile Number": "0944 555 666",
     "Home Address": "Krátka 2", "Home City": "Poprad", "Home ZipCode": "05801", "Home Country": "SK",
     "Work City": "Levoča", "Birth Year": "1990"},
])

SLOVAK_HEADER = ["Meno", "Priezvisko", "Ulica", "Mesto", "Štát", "PSČ", "Telefón domov", "Zamestnanie",
                 "Telefón do zamestnania", "Rodné číslo", "Poznámky", "E-mail"]
SLOVAK_ROW = {"Meno": "Ľudovít", "Priezvisko": "Štúr", "Ulica": "Námestie 1", "Mesto": "Modra", "Štát": "SR",
              "PSČ": "90001", "Telefón domov": "033 111", "Zamestnanie": "Učiteľ", "Rodné číslo": "",
              "Poznámky": "Píše; hovorí", "E-mail": "ludo@example.sk"}


def stored(db):
    code, out, err = base.run("export", db, "--to", "json")
    assert code == 0, err
    return [{name: record[name] for name in base.FIELD_NAMES if record[name]} for record in json.loads(out)]


class Contacts(base.Folder):
    def import_file(self, form, name, data, *options, db=None):
        db = db or self.file("A.ktk", b"--1\r\n")
        source = self.file(name, data)
        code, out, err = base.run("import", db, "--from", form, *options, source)
        return code, err.splitlines(), db


# ---- What others write, imported -----------------------------------------------------------

class OthersFiles(Contacts):
    def test_each_program_s_file_is_stored_and_summed_up(self):
        # (title, format, file, options, records stored, the summary's "not stored" line or None)
        cases = [
            ("Google vCard 3.0", "vcard", GOOGLE_VCARD, [],
             [{"Meno": "JáN", "Priezvisko": "NOVáK", "Ulica": "HLAVNá 1", "Mesto": "BRATISLAVA",
               "Stat": "SLOVENSKO", "Psc": "81101", "Telefon domov": "02 111 222", "Zamestnanie": "ÚčTOVNíK",
               "Telefon do zamestnania": "02 333 444", "Poznamky": "STRETLI SME SA V TATRáCH"}],
             "not stored: EMAIL %(x)s3, TEL;CELL %(x)s1 (Telefon domov held TEL;HOME), ADR;WORK %(x)s1 (Ulica held "
             "ADR;HOME), ORG %(x)s1 (Zamestnanie held TITLE), BDAY %(x)s1, URL %(x)s1, CATEGORIES %(x)s2"),
            ("Apple vCard", "vcard", APPLE_VCARD, [],
             [{"Meno": "MáRIA", "Priezvisko": "HORVáTHOVá", "Ulica": "DLHá 7", "Mesto": "NITRA", "Stat": "SLOVENSKO",
               "Psc": "94901", "Telefon domov": "02 444 555", "Zamestnanie": "NEMOCNICA"}],
             "not stored: TEL;CELL %(x)s1 (Telefon domov held TEL;HOME), EMAIL %(x)s1, PHOTO %(x)s1"),
            ("Android vCard 2.1", "vcard", ANDROID_VCARD, [],
             [{"Meno": "MILAN", "Priezvisko": "ŠTEFáNIK", "Telefon domov": "+421905111222",
               "Telefon do zamestnania": "02 123", "Poznamky": "PRVý RIADOK DRUHý"}],
             "not stored: TEL;FAX %(x)s1, EMAIL %(x)s1, X-ANDROID-CUSTOM %(x)s1"),
            ("Google CSV", "csv", GOOGLE_CSV, [],
             [{"Meno": "JáN PETER", "Priezvisko": "NOVáK", "Ulica": "HLAVNá 1", "Mesto": "BRATISLAVA",
               "Stat": "SLOVENSKO", "Psc": "81101", "Telefon domov": "+421 905 123 456", "Zamestnanie": "ÚčTOVNíK",
               "Telefon do zamestnania": "02 333", "Poznamky": "STRETLI SME SA"},
              {"Meno": "EVA", "Priezvisko": "KRáľOVá"}],
             "not stored: Nickname %(x)s1, Organization Name %(x)s1 (Zamestnanie held Organization Title), "
             "Birthday %(x)s1, Labels %(x)s2, E-mail 1 - Value %(x)s1, Phone 1 - Value %(x)s1 (Telefon domov held "
             "the first), Phone 1 - Value %(x)s1"),
            ("Outlook CSV", "csv", OUTLOOK_CSV, [],
             [{"Meno": "PETER", "Priezvisko": "HORVáTH", "Ulica": "MLYNSKá 3", "Mesto": "KOšICE", "Stat": "SLOVENSKO",
               "Psc": "04001", "Telefon domov": "0911 222 333", "Zamestnanie": "KONATEľ",
               "Telefon do zamestnania": "055 123", "Poznamky": "VIP"}],
             "not stored: Title %(x)s1, Company %(x)s1 (Zamestnanie held Job Title), E-mail Address %(x)s1, "
             "E-mail Display Name %(x)s1"),
            ("Thunderbird CSV", "csv", THUNDERBIRD_CSV, [],
             [{"Meno": "ZUZANA", "Priezvisko": "MALá", "Ulica": "KRáTKA 2", "Mesto": "POPRAD", "Stat": "SK",
               "Psc": "05801", "Telefon domov": "0944 555 666"}],
             "not stored: Primary Email %(x)s1, Work City %(x)s1 (Mesto held Home City), Birth Year %(x)s1"),
            ("Excel, UTF-8 with a BOM, semicolons", "csv", csv_bytes(SLOVAK_HEADER, [SLOVAK_ROW], ";", bom=True), [],
             [{"Meno": "ĽUDOVíT", "Priezvisko": "ŠTúR", "Ulica": "NáMESTIE 1", "Mesto": "MODRA", "Stat": "SR",
               "Psc": "90001", "Telefon domov": "033 111", "Zamestnanie": "UčITEľ", "Poznamky": "PíšE; HOVORí"}],
             "not stored: E-mail %(x)s1"),
            ("Excel, its separator named on a line before the header", "csv",
             b"sep=;\r\n" + csv_bytes(SLOVAK_HEADER, [SLOVAK_ROW], ";"), [],
             [{"Meno": "ĽUDOVíT", "Priezvisko": "ŠTúR", "Ulica": "NáMESTIE 1", "Mesto": "MODRA", "Stat": "SR",
               "Psc": "90001", "Telefon domov": "033 111", "Zamestnanie": "UčITEľ", "Poznamky": "PíšE; HOVORí"}],
             "not stored: E-mail %(x)s1"),
            ("Excel in cp1250, semicolons", "csv", csv_bytes(SLOVAK_HEADER, [SLOVAK_ROW], ";", encoding="cp1250"),
             ["--encoding", "cp1250"],
             [{"Meno": "ĽUDOVíT", "Priezvisko": "ŠTúR", "Ulica": "NáMESTIE 1", "Mesto": "MODRA", "Stat": "SR",
               "Psc": "90001", "Telefon domov": "033 111", "Zamestnanie": "UčITEľ", "Poznamky": "PíšE; HOVORí"}],
             "not stored: E-mail %(x)s1"),
            ("Excel, UTF-16 text with tabs", "csv",
             csv_bytes(SLOVAK_HEADER, [SLOVAK_ROW], "\t").decode().encode("utf-16"), [],
             [{"Meno": "ĽUDOVíT", "Priezvisko": "ŠTúR", "Ulica": "NáMESTIE 1", "Mesto": "MODRA", "Stat": "SR",
               "Psc": "90001", "Telefon domov": "033 111", "Zamestnanie": "UčITEľ", "Poznamky": "PíšE; HOVORí"}],
             "not stored: E-mail %(x)s1"),
        ]
        for title, form, data, options, records, not_stored in cases:
            with self.subTest(title):
                code, summary, db = self.import_file(form, "in." + form, data, *options)
                self.assertEqual(code, 0, summary)
                self.assertEqual(stored(db), records)
                self.assertTrue(summary[0].startswith("ktk: %d contact" % len(records)), summary)
                self.assertEqual(summary[1:], ["ktk: " + not_stored % {"x": TIMES}] if not_stored else [])

    def test_a_card_of_an_e_mail_alone_stores_nothing_and_is_counted(self):
        code, summary, db = self.import_file("vcard", "in.vcf", GOOGLE_VCARD)
        self.assertEqual(code, 0)
        self.assertEqual(summary[0], "ktk: 1 contact imported into %s as record 1; 1 contact with nothing storable "
                                     "skipped" % db)
        # With the rest in Poznamky, its e-mail is something to store.
        code, summary, db = self.import_file("vcard", "in.vcf", GOOGLE_VCARD, "--notes-get-the-rest")
        self.assertEqual(code, 0, summary)
        records = stored(db)
        self.assertEqual(records[0]["Poznamky"], "STRETLI SME SA V TATRáCH; JAN@EXAMPLE.COM; JAN.NOVAK@FIRMA.SK; "
                                                 "TEL;CELL: +421 905 123 456; ORG: FIRMA S.R.O.; BDAY: 1980-01-01")
        self.assertEqual(records[1], {"Poznamky": "EVA@EXAMPLE.COM; CATEGORIES: MYCONTACTS"})
        # What still did not fit is named.
        self.assertEqual(summary[1], "ktk: not stored: ADR;WORK %(x)s1 (Ulica held ADR;HOME), URL %(x)s1, "
                                     "CATEGORIES %(x)s1" % {"x": TIMES})

    def test_the_rest_goes_into_the_notes_e_mails_first(self):
        # (format, file, the notes): a second Google number of one label goes whole; an e-mail or web
        # address goes as it is, the rest after its name.
        cases = [
            ("csv", b"First Name,Phone 1 - Label,Phone 1 - Value,E-mail 1 - Value\r\n"
                    b"Jan,Mobile,0905 1 ::: 0907 2,jan@kral.sk\r\n",
             "JAN@KRAL.SK; PHONE 1 - VALUE: 0907 2"),
            ("vcard", b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kral;Jan;;;\r\nTEL;TYPE=CELL:0905 1\r\n"
                      b"TEL;TYPE=CELL:0907 2\r\nURL:http://jan.sk\r\nEMAIL:jan@kral.sk\r\nEND:VCARD\r\n",
             "JAN@KRAL.SK; TEL;CELL: 0907 2; HTTP://JAN.SK"),
        ]
        for form, data, notes in cases:
            with self.subTest(form):
                code, summary, db = self.import_file(form, "in." + form, data, "--notes-get-the-rest")
                self.assertEqual(code, 0, summary)
                self.assertEqual(stored(db)[0]["Poznamky"], notes)
                self.assertEqual(stored(db)[0]["Telefon domov"], "0905 1")
                self.assertEqual(len(summary), 1, summary)

    def test_a_csv_of_unknown_columns_only_is_refused(self):
        for data in (b"Email,Phone number\r\na@b,1\r\n", b"Jan,Novak,Nitra\r\nEva,Kral,Trnava\r\n"):
            with self.subTest(data=data):
                db = self.file("A.ktk", b"--1\r\n")
                self.assert_fails(base.run("import", db, "--from", "csv", self.file("in.csv", data)), 2,
                                  "in.csv:1: the header row names no column that a field takes")
                self.assertEqual(db.read_bytes(), b"--1\r\n")

    def test_an_encoding_that_does_not_fit_the_file_or_is_unknown_changes_nothing(self):
        cases = [
            (["--encoding", "no-such-set"], "Meno\r\nJan\r\n".encode(), 'the character set "no-such-set" is not known'),
            ([], "Meno\r\nĽudo\r\n".encode("cp1250"), "the value is not UTF-8 (--encoding names the file's"),
            (["--encoding", "UTF-8"], b"Meno\r\n\xbcudo\r\n", "is not in the character set \"UTF-8\""),
        ]
        for options, data, message in cases:
            with self.subTest(options=options, data=data):
                db = self.file("A.ktk", b"--1\r\n")
                self.assert_fails(base.run("import", db, "--from", "csv", *options, self.file("in.csv", data)), 2,
                                  message)
                self.assertEqual(db.read_bytes(), b"--1\r\n")


# ---- Duplicates -----------------------------------------------------------------------------

class Duplicates(Contacts):
    def test_a_contact_already_stored_or_earlier_in_the_input_is_skipped(self):
        twice = ANDROID_VCARD + ANDROID_VCARD
        code, summary, db = self.import_file("vcard", "in.vcf", twice)
        self.assertEqual(summary[0], "ktk: 1 contact imported into %s as record 1; 1 duplicate skipped" % db)
        code, summary, _ = self.import_file("vcard", "in.vcf", ANDROID_VCARD, db=db)
        self.assertEqual((code, summary[0]), (0, "ktk: 0 contacts imported into %s; 1 duplicate skipped" % db))
        self.assertEqual(len(stored(db)), 1)
        # A contact that differs in one value is none; --keep-duplicates stores them all.
        other = ANDROID_VCARD.replace(b"02 123", b"02 124")
        code, summary, _ = self.import_file("vcard", "in.vcf", ANDROID_VCARD + other, "--keep-duplicates", db=db)
        self.assertEqual(summary[0], "ktk: 2 contacts imported into %s as records 2 to 3" % db)
        self.assertEqual(len(stored(db)), 3)
        # Nor is one whose value only lies in another field.
        code, summary, db = self.import_file("csv", "in.csv", b"Meno,Priezvisko\r\nKral,\r\n,Kral\r\n")
        self.assertEqual((code, summary[0]), (0, "ktk: 2 contacts imported into %s as records 1 to 2" % db))


# ---- --fit ----------------------------------------------------------------------------------

class Fit(Contacts):
    def test_values_are_made_storable_and_each_change_listed(self):
        long_note = "slovo " * 30  # 180 characters
        header = ["Meno", "Priezvisko", "Mesto", "Poznamky"]
        rows = [{"Meno": "Søren", "Priezvisko": "„Kráľ“", "Mesto": "-Nitra", "Poznamky": long_note},
                {"Meno": "Ana\tMaria", "Priezvisko": "Smile\U0001F600", "Mesto": "Košice €"}]
        data = csv_bytes(header, rows)
        db = self.file("A.ktk", b"--1\r\n")
        source = self.file("in.csv", data)
        # Without --fit the first of them stops the import, which changes nothing.
        self.assert_fails(base.run("import", db, "--from", "csv", source), 2,
                          'in.csv:2: field "Meno": "ø" (U+00F8) is not in code page 852')
        self.assertEqual(db.read_bytes(), b"--1\r\n")
        code, _, err = base.run("import", db, "--from", "csv", "--fit", source)
        self.assertEqual(code, 0, err)
        kept_note = ("slovo " * 21).strip()  # cut at a word's end within 126 characters
        self.assertEqual(stored(db), [
            {"Meno": "SOREN", "Priezvisko": '"KRáľ"', "Mesto": " -NITRA", "Poznamky": kept_note.upper()},
            {"Meno": "ANA MARIA", "Priezvisko": "SMILE", "Mesto": "KOšICE EUR"}])
        changes = [line for line in err.splitlines() if ': field "' in line]
        self.assertEqual(changes[:3], [
            'ktk: %s:2: field "Meno": "Søren" \u2192 "Soren"' % source,
            'ktk: %s:2: field "Priezvisko": "„Kráľ“" \u2192 "\\"Kráľ\\""'.replace('\\"', '"') % source,
            'ktk: %s:2: field "Mesto": "-Nitra" \u2192 " -Nitra"' % source])
        self.assertEqual(len(changes), 7)
        self.assertIn('ktk: %s:3: field "Meno": "Ana\u25cbMaria" \u2192 "Ana Maria"' % source, changes)
        self.assertIn('ktk: %s:2: field "Poznamky": "%s..." cut at a word\'s end to 125 characters, ending '
                      '"... slovo slovo slovo slovo slovo"' % (source, long_note[:60]), changes)
        self.assertIn('ktk: %s:3: field "Priezvisko": "Smile\U0001F600" \u2192 "Smile"' % source, changes)
        self.assertIn("; 7 values fitted", err)


# ---- Exports: UIDs, names, vdir, khard ----------------------------------------------------------

KHARD_CONFIG = """[addressbooks]
[[kartoteka]]
path = {path}
[general]
debug = no
default_action = list
editor = /bin/true
merge_editor = /bin/true
[contact table]
display = first_name
sort = last_name
"""


class Exports(Contacts):
    RECORDS = [base.KOVAC, base.NOVAKOVA, ["", "", "", "", "", "", "", "FIRMA S.R.O.", "", "", ""],
               [""] * 10 + ["LEN POZNAMKA"], base.KOVAC,
               ["PETER", "MALY", "", "", "", "", "+421 905 111 222", "", "00420 603 123 456", "", ""]]

    def khard(self, config, *args):
        result = subprocess.run(["khard", "-c", str(config), *args], capture_output=True, timeout=60,
                                env={**os.environ, "HOME": str(self.folder)})
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_uids_are_stable_and_every_card_has_a_name(self):
        db = self.file("A.ktk", base.database(self.RECORDS))
        first = base.run("export", db, "--to", "vcard")[1]
        self.assertEqual(base.run("export", db, "--to", "vcard")[1], first)
        uids = [line[4:] for line in first.splitlines() if line.startswith("UID:")]
        self.assertEqual(len(set(uids)), len(self.RECORDS))  # the second KOVAC has a UID of its own
        names = [line[3:] for line in first.splitlines() if line.startswith("FN:")]
        self.assertEqual(names, ["JÁN KOVÁČ", "EVA NOVÁKOVÁ", "FIRMA S.R.O.", "Zaznam 4", "JÁN KOVÁČ", "PETER MALY"])
        # A record added changes no UID of the others; a record changed gets a new one.
        db.write_bytes(base.database(self.RECORDS + [base.EMPTY]))
        again = base.run("export", db, "--to", "vcard")[1]
        self.assertEqual([line[4:] for line in again.splitlines() if line.startswith("UID:")][:6], uids)
        changed = [list(base.KOVAC)] + self.RECORDS[1:]
        changed[0][6] = "041/0000000"
        db.write_bytes(base.database(changed))
        moved = [line[4:] for line in base.run("export", db, "--to", "vcard")[1].splitlines() if line.startswith("UID:")]
        self.assertNotEqual(moved[0], uids[0])
        self.assertEqual(moved[1:4], uids[1:4])
        # Records whose one value lies in different fields are no two of a kind: each keeps its UID
        # when the other goes.
        first_name, surname = ["KRAL"] + [""] * 10, ["", "KRAL"] + [""] * 9
        def export_uids(records):
            db.write_bytes(base.database(records))
            return [line[4:] for line in base.run("export", db, "--to", "vcard")[1].splitlines()
                    if line.startswith("UID:")]
        both = export_uids([first_name, surname])
        self.assertEqual(export_uids([surname]), both[1:])

    def test_uids_are_name_based_uuids_of_the_values_and_their_rank(self):
        # Phones that were given these UIDs by earlier exports must get the same ones again: each
        # is the SHA-1 UUID (version 5) of the stored values, each with its length, and the rank
        # among the records before it with the same values, in the records' own namespace.
        namespace = uuid.UUID("5b1d5e0c-8f3a-4e61-9a27-4b2e610d852f")
        def expected(record, rank):
            name = b"".join(b"%d:%s" % (len(value), value) for value in (v.encode("cp852") for v in record))
            digest = hashlib.sha1(namespace.bytes + name + b"#%d" % rank).digest()
            return str(uuid.UUID(bytes=digest[:16], version=5))
        # Enough records of their own between the KOVACs that the counts of the values seen outgrow
        # their first room.
        others = [["JOZEF", "HRAŠKO %d" % number] + [""] * 9 for number in range(3000)]
        records = self.RECORDS + [base.KOVAC] + others + [base.KOVAC]
        db = self.file("A.ktk", base.database(records))
        uids = [line[4:] for line in base.run("export", db, "--to", "vcard")[1].splitlines()
                if line.startswith("UID:")]
        ranks = [0, 0, 0, 0, 1, 0, 2] + [0] * len(others) + [3]
        self.assertEqual(uids, [expected(record, rank) for record, rank in zip(records, ranks)])

    def test_version_3_and_mobile_numbers_read_by_vobject(self):
        db = self.file("A.ktk", base.database(self.RECORDS))
        for version in ("4.0", "3.0"):
            with self.subTest(version):
                out = self.folder / ("out%s.vcf" % version)
                self.assertEqual(base.run("export", db, "--to", "vcard", "--vcard-version", version, "-o", out)[0], 0)
                cards = base.debian_python(r"""
import json, sys, vobject
print(json.dumps([{"version": c.version.value, "uid": c.uid.value, "fn": c.fn.value,
                   "tel": [[t.value, sorted(x.lower() for x in t.params.get("TYPE", []))] for t in c.contents.get("tel", [])],
                   "bday": [b.value for b in c.contents.get("bday", [])]}
                  for c in vobject.readComponents(open(sys.argv[1], encoding="utf-8").read())]))
""", out)
                self.assertEqual({card["version"] for card in cards}, {version})
                self.assertEqual(cards[0]["tel"], [["041/5551234", ["home"]], ["041/5559876", ["work"]]])
                self.assertEqual(cards[5]["tel"], [["+421 905 111 222", ["cell", "home"]],
                                                   ["00420 603 123 456", ["cell", "work"]]])
                self.assertEqual(cards[0]["bday"], ["1980-01-01" if version == "3.0" else "19800101"])

    def test_khard_reads_a_vdir_export_without_a_warning_and_sees_each_contact_once(self):
        db = self.file("A.ktk", base.database(self.RECORDS))
        book = self.folder / "book"
        config = self.file("khard.conf", KHARD_CONFIG.format(path=book).encode())
        stranger = None
        for round_ in range(3):
            code, out, err = base.run("export", db, "--to", "vdir", "-o", book)
            self.assertEqual(code, 0, err)
            self.assertEqual(err, "ktk: %s: %s\n" % (book, [
                "6 cards written, 0 unchanged, 0 removed (their records are no longer in the database)",
                "0 cards written, 6 unchanged, 0 removed (their records are no longer in the database)",
                "1 card written, 4 unchanged, 2 removed (their records are no longer in the database)"][round_]))
            # Beside the cards, the record of what was written (hidden, no .vcf).
            names = sorted(os.listdir(book))
            self.assertEqual(names[0], ".ktk-export")
            names = names[1:]
            if stranger is None:
                self.assertEqual(len(names), 6)
                self.assertTrue(all(name.endswith(".vcf") and len(name) == 40 for name in names), names)
                # A card of another program in the folder is never touched, whatever PRODID names it.
                stranger = book / "other.vcf"
                stranger.write_bytes(b"BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.0//EN\r\n"
                                     b"UID:other\r\nFN:Iny\r\nN:Iny;;;;\r\nEND:VCARD\r\n")
            code, out, err = self.khard(config, "list", "--parsable")
            self.assertEqual((code, err), (0, ""))
            rows = sorted(line.split("\t")[1] for line in out.splitlines())
            expected = ["EVA NOVÁKOVÁ", "FIRMA S.R.O.", "Iny", "JÁN KOVÁČ", "JÁN KOVÁČ", "PETER MALY", "Zaznam 4"]
            if round_ == 2:
                expected = ["EVA NOVÁKOVÁ", "FIRMA S.R.O.", "Iny", "JÁN KOVÁČ", "PETER MALY", "Zaznam 4"]
            self.assertEqual(rows, expected)
            code, out, err = self.khard(config, "show", "--format", "yaml", "MALY")
            self.assertEqual((code, err), (0, ""))
            self.assertIn("+421 905 111 222", out)
            if round_ == 1:
                # The second KOVAC gone, and the FIRMA record changed: its old card goes, a new one comes.
                records = [r for i, r in enumerate(self.RECORDS) if i != 4]
                records[2] = ["", "", "", "", "", "", "", "FIRMA S.R.O.", "02 1", "", ""]
                db.write_bytes(base.database(records))
        self.assertTrue(stranger.exists())

    def test_vdir_needs_a_folder_and_makes_the_folders_above_it(self):
        db = self.file("A.ktk", base.database(self.RECORDS))
        self.assert_fails(base.run("export", db, "--to", "vdir"), 2, "--to vdir writes a folder: name it with -o")
        plain = self.file("plain", b"x")
        self.assert_fails(base.run("export", db, "--to", "vdir", "-o", plain), 2, "cannot be made a folder")
        self.assert_fails(base.run("export", db, "--to", "vdir", "-o", plain / "book"), 2,
                          "cannot be made a folder: no such folder")
        # As the README has it, into ~/.contacts/kartoteka where ~/.contacts is missing.
        book = self.folder / "home" / ".contacts" / "kartoteka"
        code, _, err = base.run("export", db, "--to", "vdir", "-o", str(book) + "/")
        self.assertEqual(code, 0, err)
        self.assertEqual(len([name for name in os.listdir(book) if name.endswith(".vcf")]), len(self.RECORDS))

    def vdir_state(self, book):
        """Every entry of the folder: its bytes, inode and times."""
        state = {}
        for name in sorted(os.listdir(book)):
            status = os.lstat(book / name)
            state[name] = ((book / name).read_bytes(), status.st_ino, status.st_mtime_ns, status.st_ctime_ns)
        return state

    def test_a_second_vdir_export_notices_what_other_programs_did_to_the_cards(self):
        db = self.file("A.ktk", base.database(self.RECORDS))
        book = self.folder / "book"
        self.assertEqual(base.run("export", db, "--to", "vdir", "-o", book)[0], 0)
        exported = self.vdir_state(book)
        card = sorted(name for name in exported if name.endswith(".vcf"))[1]
        path = book / card
        old = exported[card][0]

        def edit_in_place_times_set_back():
            before = os.stat(path)
            with open(path, "r+b") as out:
                out.seek(old.index(b"FN:") + 3)
                out.write(b"X")
            os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))

        def replace(data):
            (book / "other.tmp").write_bytes(data)
            os.rename(book / "other.tmp", path)

        # (what another program does, whether the card is written again)
        changes = [
            ("nothing", lambda: None, False),
            ("the same size written in place, the times set back", edit_in_place_times_set_back, True),
            ("replaced by other bytes of the same size", lambda: replace(old.replace(b"FN:", b"FN;")), True),
            ("replaced by the same bytes", lambda: replace(old), False),
            ("cut short", lambda: os.truncate(path, 10), True),
            ("removed", lambda: os.unlink(path), True),
            ("the record damaged", lambda: (book / ".ktk-export").write_bytes(b"ktk-export 1\r\nx\r\n"), False),
        ]
        for what, change, written in changes:
            with self.subTest(what):
                before = self.vdir_state(book)
                change()
                changed = self.vdir_state(book)
                code, _, err = base.run("export", db, "--to", "vdir", "-o", book)
                self.assertEqual(code, 0, err)
                self.assertIn("%d %s written" % (written, "card" if written else "cards"), err)
                self.assertEqual(path.read_bytes(), old)
                after = self.vdir_state(book)
                # Every other card stays the very file it was.
                self.assertEqual({name: value for name, value in after.items() if name not in (card, ".ktk-export")},
                                 {name: value for name, value in before.items() if name not in (card, ".ktk-export")})
                if what == "nothing":
                    self.assertEqual(after, before)  # nothing written at all, not even the record
                if not written:
                    self.assertEqual(after[card], changed[card])  # the other program's file left as it was
                # The next export, with nothing changed, writes nothing.
                self.assertEqual(base.run("export", db, "--to", "vdir", "-o", book)[0], 0)
                self.assertEqual(self.vdir_state(book), after)

    def test_a_vdir_export_of_other_cards_under_the_same_names_rewrites_them(self):
        db = self.file("A.ktk", base.database(self.RECORDS))
        book = self.folder / "book"
        count = len(self.RECORDS)
        for version, written in (("3.0", count), ("4.0", count), ("4.0", 0), ("3.0", count)):
            with self.subTest(version=version):
                code, _, err = base.run("export", db, "--to", "vdir", "-o", book, "--vcard-version", version)
                self.assertEqual(code, 0, err)
                self.assertIn("%d cards written, %d unchanged" % (written, count - written), err)
                cards = [(book / name).read_bytes() for name in os.listdir(book) if name.endswith(".vcf")]
                self.assertEqual(len(cards), count)
                self.assertTrue(all(b"\r\nVERSION:%s\r\n" % version.encode() in card for card in cards))

    def test_a_card_another_program_rewrote_stays_when_its_record_goes(self):
        db = self.file("A.ktk", base.database(self.RECORDS[:2]))
        book = self.folder / "book"
        self.assertEqual(base.run("export", db, "--to", "vdir", "-o", book)[0], 0)
        cards = sorted(name for name in os.listdir(book) if name.endswith(".vcf"))
        # A phone's edit of one card, through vdirsyncer: the card is the phone's now.
        theirs = b"BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.0//EN\r\nUID:x\r\nFN:X\r\nEND:VCARD\r\n"
        (book / cards[0]).write_bytes(theirs)
        db.write_bytes(base.database([]))
        code, _, err = base.run("export", db, "--to", "vdir", "-o", book)
        self.assertEqual(code, 0, err)
        self.assertIn("0 cards written, 0 unchanged, 1 removed", err)
        self.assertEqual(sorted(name for name in os.listdir(book) if name.endswith(".vcf")), [cards[0]])
        self.assertEqual((book / cards[0]).read_bytes(), theirs)


# ---- list --brief ---------------------------------------------------------------------------------

class Brief(Contacts):
    RECORDS = [["JAN", "ZELENY", "", "ZILINA", "", "", "041 1", "", "041 2", "", ""],
               ["EVA", "ÁBELOVÁ", "", "NITRA", "", "", "", "", "", "", ""],
               ["", "", "", "", "", "", "", "FIRMA", "", "", ""],
               ["PETER", "ADAM", "", "BANSKA BYSTRICA", "", "", "0905 123 456", "", "", "", ""]]

    def test_one_line_per_record_in_the_order_asked(self):
        db = self.file("A.ktk", base.database(self.RECORDS, first=5))
        cases = [
            ([], ["5", "6", "7", "8"]),
            (["--sort", "number"], ["5", "6", "7", "8"]),
            (["--sort", "name"], ["6", "8", "7", "5"]),  # ÁBELOVÁ as ABELOVA, the firm by its name
            (["--sort", "town"], ["7", "8", "6", "5"]),
        ]
        for options, numbers in cases:
            with self.subTest(options=options):
                code, out, err = base.run("list", db, "--brief", *options)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual([line.split()[0] for line in out.splitlines()], numbers)
        lines = base.run("list", db, "--brief")[1].splitlines()
        self.assertEqual(lines[0], "     5  " + "ZELENY JAN".ljust(28) + "  " + "ZILINA".ljust(16) + "  041 1, 041 2")
        # Sorted, the full listing keeps its blocks.
        out = base.run("list", db, "--sort", "name")[1]
        self.assertEqual([line for line in out.splitlines() if line.startswith("Record")],
                         ["Record 6", "Record 8", "Record 7", "Record 5"])

    def test_sorted_each_record_is_listed_whole_however_many(self):
        # Enough records that their sort keys fill more than one piece of the keys kept; each
        # record read again in the order of the keys is listed as list shows it.
        count = 2500
        records = [["JAN", "PRIEZVISKO %04d %s" % (count - r, "X" * 30), "", "NITRA", "", "", "", "", "", "",
                    "POZNAMKA %d" % r] for r in range(count)]
        db = self.file("A.ktk", base.database(records))
        def blocks(*options):
            code, out, err = base.run("list", db, *options)
            self.assertEqual((code, err), (0, ""))
            return out.strip("\n").split("\n\n")
        listed = blocks()
        self.assertEqual(blocks("--sort", "name"), listed[::-1])
        self.assertEqual(blocks("--sort", "number"), listed)

    def test_lines_fit_the_terminal(self):
        db = self.file("A.ktk", base.database(self.RECORDS))
        for width in (80, 40):
            with self.subTest(width=width):
                result = subprocess.run(["script", "-qec", "stty cols %d; %s list --brief %s" % (width, base.KTK, db),
                                         "/dev/null"], capture_output=True, timeout=60)
                lines = [line for line in result.stdout.decode().replace("\r", "").splitlines() if line.strip()]
                self.assertEqual(len(lines), 4, lines)
                self.assertTrue(all(len(line) <= width - 1 for line in lines), lines)
                self.assertTrue(lines[3].startswith("     4  ADAM"), lines)


# ---- A locale that is not UTF-8 -----------------------------------------------------------------

class Latin2Locale(Contacts):
    def test_output_arguments_and_messages_in_iso_8859_2(self):
        locales = self.folder / "locales"
        locales.mkdir()
        result = subprocess.run(["localedef", "-i", "sk_SK", "-f", "ISO-8859-2", str(locales / "sk_SK.ISO-8859-2")],
                                capture_output=True, timeout=120)
        self.assertIn(result.returncode, (0, 1), result.stderr)  # 1: warnings only
        env = {**os.environ, "LOCPATH": str(locales), "LC_ALL": "sk_SK.ISO-8859-2"}
        db = self.file("A.ktk", base.database([base.KOVAC, base.NOVAKOVA]))

        def run(*args):
            result = subprocess.run([base.KTK, *args], capture_output=True, timeout=60, env=env)
            return result.returncode, result.stdout, result.stderr

        code, out, err = run("list", str(db), "--brief")
        self.assertEqual((code, err), (0, b""))
        self.assertIn("KOVáč JáN".encode("iso-8859-2"), out)
        code, out, _ = run("find", str(db), "Nováková".encode("iso-8859-2"))
        self.assertEqual(code, 0)
        self.assertIn("NOVáKOVá".encode("iso-8859-2"), out)
        # The summary of an import too: "×" is in ISO-8859-2.
        vcf = self.file("in.vcf", ANDROID_VCARD)
        code, _, err = run("import", str(db), "--from", "vcard", str(vcf))
        self.assertEqual(code, 0, err)
        self.assertIn(("not stored: TEL;FAX %s1" % TIMES).encode("iso-8859-2"), err)
        code, _, err = run("find", str(db), "nikto")
        self.assertEqual((code, err), (1, ("ktk: %s: no record holds every word\n" % db).encode()))
        # A value given to edit is taken in the locale's character set, and so is the field's name.
        code, out, err = run("edit", str(db), "2", "Mesto=Košice".encode("iso-8859-2"),
                             "Štát=Česko".encode("iso-8859-2"))
        self.assertEqual(code, 0, err)
        self.assertIn("KOšICE".encode("iso-8859-2"), out)
        self.assertIn(b"\r\nKO\xe7ICE\r\n\xacESKO\r\n", db.read_bytes())  # in code page 852


if __name__ == "__main__":
    base.main()
