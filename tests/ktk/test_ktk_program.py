#!/usr/bin/env python3
"""The real ktk program from outside: its commands, exit codes and messages,
and its files read and written by programs nobody here wrote (Python's csv
and json, python3-vobject, abook).

Usage: test_ktk_program.py --ktk PATH [--version X.Y.Z] [unittest arguments]
"""
import argparse
import csv
import fcntl
import io
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

KTK = None
VERSION = None
FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures"
# python3-vobject is Debian's, in the dist-packages of Debian's own Python.
DEBIAN_PYTHON = "/usr/bin/python3"
FIELD_NAMES = ["Meno", "Priezvisko", "Ulica", "Mesto", "Stat", "Psc", "Telefon domov", "Zamestnanie",
               "Telefon do zamestnania", "Rodne cislo", "Poznamky"]

# Records as stored (upper-cased a to z only), in UTF-8 here; the files hold
# them in code page 852.
KOVAC = ["JáN", "KOVáč", "HLAVNá 12, BYT 3", "ŽILINA", "SLOVENSKO", "01001", "041/5551234", "UčITEľ; RIADITEľ",
         "041/5559876", "800101/0006", 'Má PSA "BOBIK" A \\ MAČKU']
NOVAKOVA = ["EVA", "NOVáKOVá", "DLHá 3", "NITRA", "", "94901", "", "", "", "736028/0004", ""]
EMPTY = [""] * 11
LONGEST = ["Ľ" * 126, "A,B;C", " X ", "", "", "", "", "", "", "123", "-" + "é" * 125]
# The longest values that import stores: a value that begins with "-" it refuses.
LONGEST_STORED = LONGEST[:10] + ["é" * 126]


def capitals(value):
    """A stored value as vCards carry it: every letter in capitals (the
    address book upper-cases a to z alone; ß has no capital)."""
    return "".join(c.upper() if len(c.upper()) == 1 else c for c in value)


def database(records, first=1):
    lines = ["--%d" % first]
    for number, record in enumerate(records, start=first + 1):
        lines += record + ["--%d" % number]
    return "".join(line + "\r\n" for line in lines).encode("cp852")


def run(*args, cwd=None, timeout=60):
    result = subprocess.run([KTK, *map(str, args)], cwd=cwd, capture_output=True, timeout=timeout)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


def debian_python(script, *args):
    result = subprocess.run([DEBIAN_PYTHON, "-c", script, *map(str, args)], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError("python3-vobject failed: " + result.stderr.decode(errors="replace")[-2000:])
    return json.loads(result.stdout)


class Folder(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="ktk-")
        self.folder = pathlib.Path(self.temporary.name)

    def tearDown(self):
        self.temporary.cleanup()

    def file(self, name, data):
        path = self.folder / name
        path.write_bytes(data)
        return path

    def assert_fails(self, result, code, message):
        """Exit code, empty output and exactly one line on stderr."""
        returncode, out, err = result
        self.assertEqual(returncode, code, err)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertIn(message, err)

    def entries(self):
        return sorted(p.name for p in self.folder.iterdir())


# ---- list, find and the command line ---------------------------------------------------

class CommandLine(Folder):
    def test_list_shows_every_field_under_the_number_search_shows(self):
        unnumbered = "".join(line + "\r\n" for line in EMPTY + ["--99999"]).encode()
        db = self.file("A.ktk", database([KOVAC, NOVAKOVA], first=4) + unnumbered)
        code, out, err = run("list", db)
        self.assertEqual((code, err), (0, "ktk: warning: %s:37: the separator gives the record no number\n" % db))
        blocks = out.strip("\n").split("\n\n")
        self.assertEqual([b.splitlines()[0] for b in blocks], ["Record 4", "Record 5", "Record ?"])
        self.assertIn("Priezvisko:             KOVáč", blocks[0])
        self.assertIn("Poznamky:               Má PSA", blocks[0])
        self.assertEqual(len(blocks[1].splitlines()), 12)

    def test_find_takes_every_word_in_any_field_without_case_or_accents(self):
        zima = ["PETER", "ZIMA"] + [""] * 9
        strasse = ["", "", "GROßE STRAßE 5"] + [""] * 8  # "ß" is found as "ss"
        db = self.file("A.ktk", database([KOVAC, NOVAKOVA, EMPTY, zima, strasse]))
        cases = [
            (["kovac", "zilina"], 0, ["Record 1"]),
            (["strasse"], 0, ["Record 5"]),
            (["grosse", "straße"], 0, ["Record 5"]),
            (["NOVÁKOVÁ"], 0, ["Record 2"]),
            (["ucitel", "nitra"], 1, []),  # the words in two records, not one
            (["a"], 0, ["Record 1", "Record 2", "Record 4", "Record 5"]),
            (["zima"], 0, ["Record 4"]),
            (["ñ"], 1, []),
        ]
        for words, expected_code, titles in cases:
            with self.subTest(words=words):
                code, out, err = run("find", db, *words)
                self.assertEqual((code, err), (expected_code, "" if titles else
                                               "ktk: %s: no record holds every word\n" % db))
                self.assertEqual([line for line in out.splitlines() if line.startswith("Record")], titles)

    def test_usage_errors_and_unreadable_files_give_2_and_one_line(self):
        db = self.file("A.ktk", database([KOVAC]))
        cases = [
            ((), "A subcommand is required"),
            (("lsit", db), "unknown command \"lsit\""),
            (("export", db, "--to", "pdf"), "pdf"),
            (("find", db), "WORD is required"),
            (("list", self.folder / "none.ktk"), "none.ktk: cannot be read: no such file"),
            (("list", self.folder), "cannot be read"),
            (("import", db, "--from", "vcard", self.folder / "none.vcf"), "none.vcf: cannot be read"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assert_fails(run(*args), 2, message)

    def test_help_and_version(self):
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        for command in ("list", "find", "export", "import", "check", "repair"):
            self.assertIn(command, out)
        code, out, _ = run("export", "--help")
        self.assertEqual(code, 0)
        self.assertIn("--to", out)
        self.assertEqual(run("--version")[:2], (0, "ktk %s\n" % VERSION))

    def test_sync_runs_in_the_helper_installed_beside_ktk(self):
        """Found from ktk's own file, also through a link; a ktk without its
        helper says so, and its other commands work."""
        db = self.file("A.ktk", database([KOVAC]))
        link = self.folder / "link"
        link.symlink_to(KTK)
        alone = self.folder / "alone"
        shutil.copy(KTK, alone)
        for program in (KTK, link):
            with self.subTest(program=program):
                result = subprocess.run([program, "sync", "--help"], capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(b"--url", result.stdout)
        result = subprocess.run([alone, "sync", db, "--url", "http://127.0.0.1:9/"], capture_output=True, timeout=60)
        self.assert_fails((result.returncode, result.stdout.decode(), result.stderr.decode()), 2,
                          "ktk: sync needs its helper %s/../" % self.folder)
        self.assertEqual(db.read_bytes(), database([KOVAC]))
        result = subprocess.run([alone, "list", db], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Record 1", result.stdout)


# ---- Export, read by other programs -------------------------------------------------------

VOBJECT_READ = r"""
import json, sys, vobject
cards = []
for card in vobject.readComponents(open(sys.argv[1], encoding="utf-8").read()):
    def one(name):
        return [p.value for p in card.contents.get(name, [])]
    tels = {(p.params.get("TYPE") or [""])[0].lower(): p.value for p in card.contents.get("tel", [])}
    adr = card.adr.value if "adr" in card.contents else None
    cards.append({
        "fn": card.fn.value, "family": card.n.value.family, "given": card.n.value.given,
        "street": adr.street if adr else "", "city": adr.city if adr else "", "code": adr.code if adr else "",
        "country": adr.country if adr else "", "tel": tels, "title": one("title"), "note": one("note"),
        "birth": one("x-birth-number"), "bday": one("bday")})
print(json.dumps(cards))
"""


class Export(Folder):
    def test_vcard_read_back_by_vobject_with_every_field(self):
        surname_and_country = ["", "HORVáTH", "", "", "MAĎARSKO"] + [""] * 6  # an address of its country alone
        db = self.file("A.ktk", database([KOVAC, NOVAKOVA, LONGEST, surname_and_country]))
        out = self.folder / "out.vcf"
        self.assertEqual(run("export", db, "--to", "vcard", "-o", out)[0], 0)
        text = out.read_bytes()
        self.assertTrue(all(len(line) <= 75 for line in text.split(b"\r\n")), "a line over 75 octets")
        cards = debian_python(VOBJECT_READ, out)
        self.assertEqual(len(cards), 4)
        kovac = cards[0]
        # Every letter in capitals: "JáN" as the database stores it is "JÁN".
        self.assertEqual((kovac["fn"], kovac["given"], kovac["family"]), ("JÁN KOVÁČ", "JÁN", "KOVÁČ"))
        self.assertEqual((kovac["street"], kovac["city"], kovac["code"], kovac["country"]),
                         (capitals(KOVAC[2]), KOVAC[3], KOVAC[5], KOVAC[4]))
        self.assertEqual(kovac["tel"], {"home": KOVAC[6], "work": KOVAC[8]})
        self.assertEqual((kovac["title"], kovac["note"], kovac["birth"]),
                         ([capitals(KOVAC[7])], [capitals(KOVAC[10])], [KOVAC[9]]))
        self.assertEqual(kovac["bday"], ["19800101"])
        self.assertEqual(cards[1]["bday"], ["19731028"])  # a woman's number
        self.assertEqual(cards[1]["tel"], {})
        self.assertEqual((cards[2]["given"], cards[2]["note"]), (LONGEST[0], [capitals(LONGEST[10])]))
        self.assertEqual(cards[2]["bday"], [])  # 123 is no birth number
        self.assertEqual((cards[3]["fn"], cards[3]["family"], cards[3]["country"]),
                         ("HORVÁTH", "HORVÁTH", "MAĎARSKO"))

    def test_vcard_read_by_abook_lists_every_contact(self):
        db = self.file("A.ktk", database([KOVAC, NOVAKOVA, LONGEST]))
        out = self.folder / "out.vcf"
        self.assertEqual(run("export", db, "--to", "vcard", "-o", out)[0], 0)
        result = subprocess.run(["abook", "--convert", "--informat", "vcard", "--infile", str(out),
                                 "--outformat", "csv"], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.reader(io.StringIO(result.stdout.decode("utf-8"))))
        self.assertEqual([row[0] for row in rows][:2], ["JÁN KOVÁČ", "EVA NOVÁKOVÁ"])
        self.assertEqual(len(rows), 3)
        self.assertTrue(rows[2][0].startswith("ĽĽĽĽ"))  # abook keeps only the start of a long name
        self.assertEqual(rows[0][2], KOVAC[6])

    def test_csv_read_by_pythons_csv_module(self):
        db = self.file("A.ktk", database([KOVAC, NOVAKOVA, LONGEST]))
        code, out, err = run("export", db, "--to", "csv")
        self.assertEqual((code, err), (0, ""))
        raw = subprocess.run([KTK, "export", db, "--to", "csv"], capture_output=True).stdout
        self.assertTrue(raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""))
        rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
        self.assertEqual(rows, [FIELD_NAMES, KOVAC, NOVAKOVA, LONGEST])

    def test_a_line_feed_inside_a_field_stays_inside_its_value(self):
        # The address book's reader ends a line at CR only: an LF is part of the field.
        db = self.file("A.ktk", database([["A\nB"] + [""] * 9 + ["X\nY"]]))
        vcf = self.folder / "out.vcf"
        self.assertEqual(run("export", db, "--to", "vcard", "-o", vcf)[0], 0)
        self.assertNotIn(b"\n", vcf.read_bytes().replace(b"\r\n", b""))
        card = debian_python(VOBJECT_READ, vcf)[0]
        self.assertEqual((card["given"], card["note"]), ("A\nB", ["X\nY"]))
        raw = subprocess.run([KTK, "export", db, "--to", "csv"], capture_output=True).stdout
        rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
        self.assertEqual([(row[0], row[10]) for row in rows[1:]], [("A\nB", "X\nY")])

    def test_relative_names_are_taken_from_where_ktk_starts(self):
        (self.folder / "db").mkdir()
        (self.folder / "out").mkdir()
        self.file("db/A.ktk", database([KOVAC]))
        self.file("konfig.dtb", b"A.ktk\r\ndb\r\n2\r\n")
        self.assertEqual(run("export", "db/A.ktk", "--to", "csv", "-o", "out/a.csv", cwd=self.folder)[0], 0)
        self.assertTrue((self.folder / "out/a.csv").read_bytes().startswith(b"Meno,"))
        self.assertEqual(run("import", "db/A.ktk", "--from", "csv", "--keep-duplicates", "out/a.csv",
                             cwd=self.folder)[0], 0)
        self.assertEqual(run("check", "db/A.ktk", "--konfig", "konfig.dtb", cwd=self.folder)[0], 0)
        self.assertEqual(run("repair", "db/A.ktk", "--konfig", "konfig.dtb", cwd=self.folder)[0], 0)
        self.assertEqual((self.folder / "konfig.dtb").read_bytes(), b"A.ktk\r\ndb\r\n3\r\n")

    def test_json_holds_names_and_numbers(self):
        # The last record's separator gives no number; its note holds a control character.
        unnumbered = "".join(line + "\r\n" for line in ["A"] + [""] * 9 + ["N\x1fX", "--99999"]).encode()
        db = self.file("A.ktk", database([KOVAC, EMPTY], first=7) + unnumbered)
        code, out, _ = run("export", db, "--to", "json")
        self.assertEqual(code, 0)
        objects = json.loads(out)  # strict: a raw control character fails
        self.assertEqual([o["Cislo zaznamu"] for o in objects], [7, 8, None])
        self.assertEqual([objects[0][name] for name in FIELD_NAMES], KOVAC)
        self.assertEqual(objects[2]["Poznamky"], "N\x1fX")

    def test_output_file_is_replaced_whole_and_never_the_database(self):
        db = self.file("A.ktk", database([KOVAC]))
        out = self.file("out.csv", b"old")
        self.assertEqual(run("export", db, "--to", "csv", "-o", out)[0], 0)
        self.assertTrue(out.read_bytes().startswith(b"Meno,"))
        self.assert_fails(run("export", db, "--to", "csv", "-o", self.folder / "A.ktk"), 2, "is the database")
        self.assertEqual(db.read_bytes(), database([KOVAC]))
        self.assertEqual(self.entries(), ["A.ktk", "out.csv"])


# ---- Import ---------------------------------------------------------------------------------

class Import(Folder):
    def test_round_trip_gives_the_same_bytes(self):
        # An empty record has nothing to store: it is skipped and counted. A
        # vCard holds every letter in capitals ("JáN" comes back "JÁN"); a
        # CSV holds the values as they are.
        records = [KOVAC, NOVAKOVA, LONGEST_STORED]
        db = self.file("A.ktk", database([KOVAC, NOVAKOVA, EMPTY, LONGEST_STORED]))
        for form, name, back in (("vcard", "out.vcf", [[capitals(v) for v in r] for r in records]),
                                 ("csv", "out.csv", records)):
            with self.subTest(form=form):
                out = self.folder / name
                self.assertEqual(run("export", db, "--to", form, "-o", out)[0], 0)
                new = self.file("new-%s.ktk" % form, b"--1\r\n")
                code, printed, err = run("import", new, "--from", form, out)
                self.assertEqual((code, printed), (0, ""))
                self.assertEqual(err, "ktk: 3 contacts imported into %s as records 1 to 3; 1 contact with nothing "
                                      "storable skipped\n" % new)
                self.assertEqual(new.read_bytes(), database(back))
                # Imported again into the database it came from, each is a
                # duplicate, the case of its letters aside.
                code, printed, err = run("import", db, "--from", form, out)
                self.assertEqual((code, err), (0, "ktk: 0 contacts imported into %s; 3 duplicates skipped; 1 contact "
                                                  "with nothing storable skipped\n" % db))

    def test_abook_vcards_are_imported(self):
        book = self.file("book.abook", (
            "[format]\nprogram=abook\nversion=0.6.1\n\n[0]\nname=Ján Novák\nemail=jan@example.org\n"
            "phone=02 111\nworkphone=02 222\nmobile=0905 333\naddress=Dlhá 2\ncity=Bratislava\nzip=81101\n"
            "country=Slovensko\nnotes=priateľ, sused\n\n[1]\nname=Eva\n").encode("utf-8"))
        vcf = self.folder / "abook.vcf"
        result = subprocess.run(["abook", "--convert", "--informat", "abook", "--infile", str(book),
                                 "--outformat", "vcard", "--outfile", str(vcf)], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        db = self.file("A.ktk", b"--1\r\n")
        code, _, err = run("import", db, "--from", "vcard", vcf)
        self.assertEqual(code, 0, err)
        self.assertEqual(err.splitlines(), ["ktk: 2 contacts imported into %s as records 1 to 2" % db,
                                            "ktk: not stored: TEL;CELL \u00d71 (Telefon domov held TEL;HOME), "
                                            "EMAIL \u00d71"])
        _, out, _ = run("export", db, "--to", "json")
        first, second = json.loads(out)
        self.assertEqual([first[name] for name in FIELD_NAMES],
                         ["JáN", "NOVáK", "DLHá 2", "BRATISLAVA", "SLOVENSKO", "81101", "02 111", "", "02 222", "",
                          "PRIATEľ, SUSED"])
        self.assertEqual((second["Meno"], second["Priezvisko"]), ("EVA", "EVA"))

    def test_bad_input_leaves_the_database_as_it_was(self):
        before = database([KOVAC]) + b"\x1a"  # an editor's Ctrl-Z, which appending would cut
        good = subprocess.run([KTK, "export", self.file("G.ktk", database([NOVAKOVA])), "--to", "vcard"],
                              capture_output=True).stdout
        cases = [
            ("vcard", "truncated.vcf", good[:len(good) // 2], "truncated.vcf:"),
            ("vcard", "truncated_at_line.vcf", good[:good.index(b"ADR")], "has no \"END:VCARD\""),
            ("vcard", "no_end.vcf", good.replace(b"END:VCARD\r\n", b""), "has no \"END:VCARD\""),
            ("vcard", "binary.vcf", bytes(range(256)) * 8, "not a vCard"),
            ("vcard", "euro.vcf", good.replace(b"\r\nN:", b"\r\nN:\xe2\x82\xac"),
             "is not in code page 852"),
            ("csv", "quote.csv", b"Meno,Priezvisko\r\nJan,\"Novak\r\n", "quote.csv:2: the quoted field"),
            ("csv", "binary.csv", bytes(range(256)) * 8, "binary.csv:1: the header row names no column"),
            ("csv", "long.csv", b"Meno\r\n" + b"x" * 127 + b"\r\n", "127 characters"),
        ]
        for form, name, data, message in cases:
            with self.subTest(name=name):
                db = self.file("A.ktk", before)
                source = self.file(name, data)
                self.assert_fails(run("import", db, "--from", form, source), 2, name)
                self.assertIn(message, run("import", db, "--from", form, source)[2])
                self.assertEqual(db.read_bytes(), before)
                self.assertFalse([e for e in self.entries() if e.endswith(".tmp")])

    def test_new_records_follow_the_text_of_the_database(self):
        eva = ["EVA", "B"] + [""] * 9
        vcf = self.file("in.vcf", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:EVA B\r\nEND:VCARD\r\n")
        sound = database([KOVAC])
        cases = [
            ("no_line_end", sound[:-2]),
            ("two_ctrl_z", sound + b"\x1aX\x1a\r\n--2\r\n"),  # cut at the first
            ("ctrl_z_127_bytes_from_the_end", sound + b"\x1a" + b"X" * 120 + b"\r\n--2\r\n"),
            # What a cut Ctrl-Z had after it numbers nothing.
            ("ctrl_z_as_the_last_byte", sound + b"\x1a"),
            ("separator_after_ctrl_z", sound + b"\x1a\r\n--5\r\n"),
            ("several_ctrl_z", sound + b"\x1a\x1a\r\n--5\r\n\x1a"),
            ("separator_127_bytes_after_ctrl_z", sound + b"\x1a" + b"X" * 120 + b"\r\n--5\r\n"),
        ]
        for title, before in cases:
            with self.subTest(title):
                db = self.file("A.ktk", before)
                code, _, err = run("import", db, "--from", "vcard", vcf)
                self.assertEqual(code, 0, err)
                self.assertIn("as record 2", err)
                self.assertEqual(db.read_bytes(), database([KOVAC, eva]))
                code, out, _ = run("check", db)
                self.assertEqual((code, out.splitlines()[-1]), (0, "%s: 2 records, no problems" % db))

    def test_records_that_would_not_follow_the_text_are_refused(self):
        vcf = self.file("in.vcf", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:EVA B\r\nEND:VCARD\r\n")
        sound = database([KOVAC])
        cases = [
            # Cut at the Ctrl-Z, the file ends with a field line.
            ("field_line_before_ctrl_z", sound + b"ABC\x1a\r\n--5\r\n", "does not end with a separator line",
             "the last record has 1 lines"),
            # Not cut: readers stop at it and would never see the records.
            ("ctrl_z_128_bytes_from_the_end", sound + b"\x1a" + b"X" * 121 + b"\r\n--5\r\n",
             "has a Ctrl-Z (byte 26) where its text ends", "bytes after it are never read"),
            ("ctrl_z_far_back", sound + b"\x1a" + database([KOVAC], first=2) + b"Y" * 200 + b"\r\n--9\r\n",
             "has a Ctrl-Z (byte 26) where its text ends", "bytes after it are never read"),
        ]
        for title, before, message, found in cases:
            with self.subTest(title):
                db = self.file("A.ktk", before)
                self.assert_fails(run("import", db, "--from", "vcard", vcf), 2, message)
                self.assertEqual(db.read_bytes(), before)
                code, out, _ = run("check", db)
                self.assertEqual(code, 1, out)
                self.assertIn(found, out)

    def test_database_that_cannot_be_written_is_left_alone(self):
        vcf = self.file("in.vcf", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nEND:VCARD\r\n")
        db = self.file("A.ktk", database([KOVAC]))
        db.chmod(0o444)
        self.assert_fails(run("import", db, "--from", "vcard", vcf), 2, "A.ktk: cannot be written")
        self.assertEqual(db.read_bytes(), database([KOVAC]))
        broken = self.file("B.ktk", database([KOVAC])[:-5])
        self.assert_fails(run("import", broken, "--from", "vcard", vcf), 2, "does not end with a separator")


# ---- A full database -------------------------------------------------------------------------

class FullDatabase(Folder):
    RECORDS = 65534

    def test_65534_records(self):
        # Numbers run 1 to 32767, then -32768 to -1: none repeats.
        record = [b"MENO", b"PRIEZVISKO", b"ULICA 1", b"MESTO", b"SR", b"01001", b"", b"", b"", b"", b""]
        lines = [b"--1"]
        for number in range(2, self.RECORDS + 2):
            lines += record + [b"--%d" % ((number + 32768) % 65536 - 32768)]
        full = b"".join(line + b"\r\n" for line in lines)
        db = self.file("A.ktk", full)
        code, out, _ = run("check", db)
        self.assertEqual((code, out.splitlines()[-1]), (0, "%s: 65534 records, no problems" % db))
        code, out, _ = run("export", db, "--to", "csv", timeout=120)
        self.assertEqual((code, out.count("\r\n")), (0, self.RECORDS + 1))
        two = self.file("two.vcf", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A B\r\nEND:VCARD\r\n"
                                   b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:C D\r\nEND:VCARD\r\n")
        self.assert_fails(run("import", db, "--from", "vcard", two), 2, "separator numbers repeat")
        self.assertEqual(db.read_bytes(), full)
        one = self.file("one.vcf", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A B\r\nEND:VCARD\r\n")
        self.assertEqual(run("import", db, "--from", "vcard", one)[0], 0)
        self.assertTrue(db.read_bytes().endswith(b"\r\nA\r\nB\r\n" + b"\r\n" * 9 + b"--0\r\n"))
        code, out, _ = run("check", db)
        self.assertEqual((code, out.splitlines()[-1]), (0, "%s: 65535 records, no problems" % db))
        # Its last separator is --0: a counter past the 16-bit range, which reads as 0, is still wrong.
        konfig = self.file("konfig.dtb", b"A.ktk\r\n\r\n65536\r\n")
        self.assertIn("the counter \"65536\" does not match the last separator --0",
                      run("check", db, "--konfig", konfig)[1])


# ---- check and repair -------------------------------------------------------------------------

def record_lines(first, notes=""):
    return [first, "", "", "", "", "", "", "", "", "", notes]


class CheckAndRepair(Folder):
    def check(self, data, *extra):
        """Each finding as "LINE: TEXT", with 0 for the file as a whole."""
        db = self.file("A.ktk", data)
        code, out, err = run("check", db, *extra)
        findings = []
        for line in out.splitlines()[:-1]:
            where, text = line.split(": ", 1)
            findings.append((where.rsplit(":", 1)[1] if ":" in where else "0") + ": " + text)
        return code, findings, err

    def test_check_lists_each_fault_with_its_line(self):
        r = record_lines
        cases = [
            ("sound", database([r("A"), r("B")]), []),
            ("first_line", b"--0\r\n" + database([r("A")])[5:], ["1: the first line"]),
            ("no_opening", database([r("A")])[5:], ["1: the first line is \"A\""]),
            ("repeated", database([r("A"), r("B")])[:-5] + b"--2\r\n", ["25: separator \"--2\" repeats the number of line 13"]),
            ("repeated_twice",
             database([r("A"), r("B"), r("C")]).replace(b"--3\r\n", b"--2\r\n").replace(b"--4\r\n", b"--2\r\n"),
             ["25: separator \"--2\" repeats the number of line 13",
              "37: separator \"--2\" repeats the number of line 13"]),
            ("jump", database([r("A"), r("B")])[:-5] + b"--9\r\n", ["25: separator \"--9\" out of sequence"]),
            ("dash_separator", database([r("A"), r("B")]).replace(b"\r\n--2\r\n", b"\r\n-2\r\n"),
             ["13: separator \"-2\" is not written as", "25: separator \"--3\" out of sequence"]),
            ("short", "--1\r\nA\r\nB\r\n--2\r\n".encode(), ["2: the record of lines 2 to 3 has 2 lines"]),
            # A line that begins with "-" after a record's 12th line is a value of a record too long.
            ("long_ending_in_minus", ("--1\r\n" + "A\r\n" * 12 + "-X\r\n--2\r\n").encode(),
             ["2: the record of lines 2 to 14 has 13 lines"]),
            ("minus_field", database([r("A", "-x12"), r("B")]), ["12: field \"Poznamky\" \"-x12\" begins with \"-\""]),
            ("minus_number_field", database([r("A", "-12"), r("B")]), ["12: field \"Poznamky\" \"-12\" begins"]),
            ("minus_alone_field", database([r("A", "-"), r("B")]), ["12: field \"Poznamky\" \"-\" begins"]),
            ("unit_separator_field", database([r("A\x1fB")]),
             ["2: field \"Meno\" \"A\u25bcB\" holds the control character U+001F"]),
            ("long_line", database([r("A" * 300)]), ["2: 300 characters"]),
            ("line_of_255", database([r("A" * 255)]), []),
            ("empty", b"", ["0: the file is empty"]),
            ("bare_lf", database([r("A\nB")]), ["2: a line feed without a carriage return"]),
            ("lf_only", database([r("A")]).replace(b"\r\n", b"\n"), ["1: 13 line feeds", "1: the first line"]),
            ("ctrl_z", database([r("A")]) + b"\x1a", ["14: a Ctrl-Z (byte 26)"]),
            ("ctrl_z_before_two_bytes", database([r("A")]) + b"\x1aXY",
             ["14: a Ctrl-Z (byte 26) ends the text here, with 2 bytes after it"]),
            ("ctrl_z_in_a_line", database([r("A")]) + b"ABC\x1aTAIL",
             ["14: a Ctrl-Z (byte 26)", "14: the last record has 1 lines"]),
        ]
        for title, data, expected in cases:
            with self.subTest(title):
                code, problems, err = self.check(data)
                self.assertEqual(err, "")
                self.assertEqual(code, 1 if expected else 0, problems)
                self.assertEqual(len(problems), len(expected), problems)
                for line, wanted in zip(sorted(problems), sorted(expected)):
                    self.assertTrue(line.startswith(wanted), (line, wanted))

    def test_check_compares_the_counter(self):
        # kartoteka leaves the counter behind when it switches databases and
        # numbers from the file: a note of what the DOS program would do, not a problem.
        konfig = self.file("konfig.dtb", b"A.ktk\r\n\r\n2\r\n")
        code, problems, _ = self.check(database([record_lines("A"), record_lines("B")]), "--konfig", konfig)
        self.assertEqual(code, 0)
        self.assertEqual(problems, ["3: note: the counter \"2\" does not match the last separator --3 (line 25); "
                                    "kartoteka numbers the next record from the file, but the DOS program would "
                                    "close it with --3 (ktk repair --konfig writes the counter)"])
        db = self.folder / "A.ktk"
        self.assertEqual(run("check", db, "--konfig", konfig)[1].splitlines()[-1],
                         "%s: 2 records, no problems, 1 note" % db)
        konfig.write_bytes(b"A.ktk\r\n\r\n 3\r\n")  # start-up reads a leading blank
        self.assertEqual(self.check(database([record_lines("A"), record_lines("B")]), "--konfig", konfig)[0], 0)

    def test_repair_renumbers_keeps_backups_and_writes_the_counter(self):
        r = record_lines
        damaged = b"--0\r\n" + database([r("A"), r("B"), r("C", "-x")])[5:].replace(b"--3\r\n", b"--2\r\n")
        db = self.file("A.ktk", damaged)
        konfig = self.file("konfig.dtb", b"A.ktk\r\nC:\\KART\r\n9\r\n")
        code, out, err = run("repair", db, "--konfig", konfig)
        self.assertEqual((code, err), (1, ""))  # the "-x" field stays
        self.assertIn("(left as it is)", out)
        repaired = database([r("A"), r("B"), r("C", "-x")])
        self.assertEqual(db.read_bytes(), repaired)
        self.assertEqual((self.folder / "A.ktk.bak").read_bytes(), damaged)
        self.assertEqual(konfig.read_bytes(), b"A.ktk\r\nC:\\KART\r\n4\r\n")
        # A second repair has nothing to renumber; a third damaged copy gets .bak2.
        self.assertEqual(run("repair", db)[0], 1)
        self.assertFalse((self.folder / "A.ktk.bak2").exists())
        db.write_bytes(damaged)
        run("repair", db)
        self.assertEqual((self.folder / "A.ktk.bak2").read_bytes(), damaged)

    def test_repair_mends_the_framing_and_keeps_every_other_byte(self):
        r = record_lines
        sound = database([r("A"), r("B", "POZN")])
        no_separator = sound[:-len("--3\r\n")]
        no_line_end = sound[:-len("\r\n--3\r\n")]
        cr_only = b"--1\r" + sound[5:].replace(b"A\r\n", b"A\r")  # line ends of CR alone stay so
        cases = [
            ("renumbered_with_cr_line_ends", b"--0\r" + cr_only[4:], cr_only),
            ("ctrl_z", no_separator + b"\x1a", sound),
            ("no_line_end", no_line_end, sound),
            ("ctrl_z_ends_the_last_line", no_line_end + b"\x1a", sound),
            ("two_ctrl_z", no_separator + b"\x1aX\x1aY", sound),  # cut at the first
            ("ctrl_z_127_bytes_from_the_end", sound + b"\x1a" + b"X" * 127, sound),
            ("ctrl_z_128_bytes_from_the_end", sound + b"\x1a" + b"X" * 128, None),  # never read, so kept
        ]
        for title, damaged, repaired in cases:
            with self.subTest(title):
                db = self.file("A.ktk", damaged)
                code, out, _ = run("repair", db)
                self.assertEqual(code, 0 if repaired else 1, out)
                self.assertEqual(db.read_bytes(), repaired or damaged)
                self.assertEqual(run("check", db)[0], 0 if repaired else 1)
                for entry in self.entries():
                    (self.folder / entry).unlink()

    def test_repair_through_a_symbolic_link_keeps_the_old_bytes(self):
        r = record_lines
        (self.folder / "real").mkdir()
        (self.folder / "links").mkdir()
        damaged = b"--0\r\n" + database([r("A")])[5:]
        target = self.file("real/A.ktk", damaged)
        link = self.folder / "links" / "L.ktk"
        link.symlink_to("../real/A.ktk")
        code, out, err = run("repair", link)
        self.assertEqual((code, err), (0, ""))
        kept = out.splitlines()[-1].rsplit(" ", 1)[-1]
        # The backup named lies beside the link or beside the file it points to.
        backups = [folder / kept for folder in (link.parent, target.parent) if (folder / kept).exists()]
        self.assertEqual(len(backups), 1, out)
        self.assertEqual(backups[0].read_bytes(), damaged)
        self.assertTrue(link.is_symlink())
        self.assertEqual(target.read_bytes(), database([r("A")]))

    def test_repair_leaves_a_file_whose_records_it_cannot_frame(self):
        r = record_lines
        cases = [
            ("closed", database([r("A")]) + b"B\r\n--5\r\n" + database([r("C")], first=3)[5:],
             "has 1 lines, not 11 (left as it is)"),
            # Its first line wants renumbering, but the short last record keeps it as it is.
            ("last_cut_short", b"--0\r\n" + database([r("A")])[5:] + b"B\r\nC\r\n",
             "the last record has 2 lines, not 11, and no closing separator (left as it is)"),
            # Separators put in at every 12th line would write over the first value.
            ("no_opening_separator", database([r("A")])[5:], "the first line is \"A\", not \"--1\" (left as it is)"),
            # A line longer than a copy holds whole.
            ("line_past_64_kib", b"--0\r\n" + database([r("A" * 65537)])[5:],
             "65537 characters; the address book reads the first 255 (left as it is)"),
        ]
        for title, damaged, told in cases:
            with self.subTest(title):
                db = self.file("A.ktk", damaged)
                konfig = self.file("konfig.dtb", b"A.ktk\r\n\r\n1\r\n")
                code, out, err = run("repair", db, "--konfig", konfig)
                self.assertEqual((code, err), (1, ""))
                self.assertIn(told, out)
                self.assertEqual(db.read_bytes(), damaged)
                self.assertEqual(konfig.read_bytes(), b"A.ktk\r\n\r\n1\r\n")
                self.assertEqual(self.entries(), ["A.ktk", "konfig.dtb"])


# ---- The lock ---------------------------------------------------------------------------------

class Lock(Folder):
    def test_import_waits_for_the_lock_then_fails_clearly(self):
        db = self.file("A.ktk", database([KOVAC]))
        vcf = self.file("in.vcf", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A B\r\nEND:VCARD\r\n")
        with open(db, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            start = time.monotonic()
            result = run("import", db, "--from", "vcard", vcf, timeout=60)
            waited = time.monotonic() - start
        self.assert_fails(result, 2, "another program is writing it")
        self.assertGreaterEqual(waited, 10)
        self.assertLess(waited, 30)
        self.assertEqual(db.read_bytes(), database([KOVAC]))

    def test_import_goes_on_once_the_lock_is_released(self):
        db = self.file("A.ktk", database([KOVAC]))
        vcf = self.file("in.vcf", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A B\r\nEND:VCARD\r\n")
        held = open(db, "rb")
        fcntl.flock(held, fcntl.LOCK_EX)
        releaser = threading.Timer(1.0, held.close)
        releaser.start()
        start = time.monotonic()
        code, _, err = run("import", db, "--from", "vcard", vcf)
        releaser.join()
        self.assertEqual((code, err), (0, "ktk: 1 contact imported into %s as record 2\n" % db))
        self.assertGreaterEqual(time.monotonic() - start, 0.9)
        self.assertTrue(db.read_bytes().endswith(b"A\r\nB\r\n" + b"\r\n" * 9 + b"--3\r\n"))


def main():
    global KTK, VERSION
    parser = argparse.ArgumentParser()
    parser.add_argument("--ktk", required=True)
    parser.add_argument("--version", default="")
    options, rest = parser.parse_known_args()
    KTK, VERSION = os.path.abspath(options.ktk), options.version
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
