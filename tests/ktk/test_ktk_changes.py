#!/usr/bin/env python3
"""ktk create, konfig, edit and delete, and import --create, through the real
program: the bytes they write, what they refuse, and the backups and numbers
they leave.

Usage: test_ktk_changes.py --ktk PATH [unittest arguments]
"""
import argparse
import fcntl
import os
import sys
import time
import unittest

import test_ktk_program as base
from test_ktk_program import KOVAC, NOVAKOVA, EMPTY, database, record_lines, run


def konfig_bytes(name, folder, counter):
    return ("%s\r\n%s\r\n%s\r\n" % (name, folder, counter)).encode()


# ---- create, and konfig.dtb ------------------------------------------------------------------

class Create(base.Folder):
    def test_a_new_database_and_konfig_hold_what_creation_writes(self):
        old_mask = os.umask(0o022)
        try:
            code, out, err = run("create", "A.ktk", "--konfig", cwd=self.folder)
        finally:
            os.umask(old_mask)
        self.assertEqual((code, out), (0, ""), err)
        self.assertEqual(err, "ktk: A.ktk: a new, empty database\n"
                              "ktk: konfig.dtb names it: kartoteka started in that folder opens it\n")
        self.assertEqual((self.folder / "A.ktk").read_bytes(), b"--1\r\n")
        self.assertEqual((self.folder / "A.ktk").stat().st_mode & 0o777, 0o644)
        self.assertEqual((self.folder / "konfig.dtb").read_bytes(), konfig_bytes("A.ktk", "", 1))
        self.assertEqual(self.entries(), ["A.ktk", "konfig.dtb"])
        # Without --konfig only the database; a folder given with it.
        (self.folder / "sub").mkdir()
        self.assertEqual(run("create", self.folder / "sub" / "B.ktk")[0], 0)
        self.assertEqual(sorted(os.listdir(self.folder / "sub")), ["B.ktk"])

    def test_what_is_there_already_is_never_replaced(self):
        (self.folder / "dir.ktk").mkdir()
        os.symlink("nowhere/X.ktk", self.folder / "dangling.ktk")
        self.file("old.ktk", database([KOVAC]))
        cases = [
            ("old.ktk", "old.ktk: is there already, and is left as it is"),
            ("dir.ktk", "dir.ktk: is there already"),
            ("dangling.ktk", "dangling.ktk: is there already"),
            ("NAME", "a database's name ends in \".ktk\""),
            ("NAME.KTK", "a database's name ends in \".ktk\""),
            ("none/A.ktk", "its folder cannot be opened: no such folder"),
        ]
        for name, message in cases:
            with self.subTest(name):
                self.assert_fails(run("create", name, "--konfig", cwd=self.folder), 2, message)
                self.assertEqual(self.entries(), ["dangling.ktk", "dir.ktk", "old.ktk"])
                self.assertEqual((self.folder / "old.ktk").read_bytes(), database([KOVAC]))


class ControlCharacters(base.Folder):
    """A name or folder that kartoteka's prompts do not take, and a line of
    konfig.dtb cannot hold (a CR ends the line)."""

    def test_a_name_or_folder_with_one_is_refused_with_the_reason(self):
        (self.folder / "a\nb").mkdir()
        (self.folder / "k").mkdir()
        self.file("a\nb/X.ktk", database([KOVAC]))
        self.file("c\rd.ktk", database([KOVAC]))
        self.file("in.csv", b"Meno\r\nJan\r\n")
        named = "the name holds the control character "
        cases = [
            (["create", "e\rf.ktk", "--konfig"], '"e♪f.ktk": ' + named + "U+000D; kartoteka takes no control"),
            (["create", "e\nf.ktk"], '"e◙f.ktk": ' + named + "U+000A"),
            (["create", "t\x1b[2J.ktk"], '"t←[2J.ktk": ' + named + "U+001B"),
            (["create", "t\x7f.ktk"], named + "U+007F"),
            (["create", "t\u009b.ktk"], named + "U+009B"),
            (["import", "--create", "n\tm.ktk", "--from", "csv", "in.csv"], named + "U+0009"),
            (["konfig", "--set", "c\rd.ktk"], '"c♪d.ktk": ' + named + "U+000D"),
            (["konfig", "--set", "a\nb/X.ktk", "k"],
             '"a◙b/X.ktk": its folder "%s/a◙b" holds the control character U+000A' % os.path.realpath(self.folder)),
        ]
        for arguments, message in cases:
            with self.subTest(arguments):
                self.assert_fails(run(*arguments, cwd=self.folder), 2, message)
                self.assertEqual(self.entries(), ["a\nb", "c\rd.ktk", "in.csv", "k"])
                self.assertEqual(os.listdir(self.folder / "k"), [])
                self.assertEqual(os.listdir(self.folder / "a\nb"), ["X.ktk"])
        # A konfig.dtb in the database's own folder names no folder: kartoteka started there opens it.
        self.assertEqual(run("konfig", "--set", "a\nb/X.ktk", cwd=self.folder)[0], 0)
        self.assertEqual((self.folder / "a\nb" / "konfig.dtb").read_bytes(), konfig_bytes("X.ktk", "", 2))


class Konfig(base.Folder):
    def test_shows_the_database_kartoteka_would_open(self):
        (self.folder / "data").mkdir()
        self.file("data/A.ktk", database([KOVAC, NOVAKOVA]))
        self.file("B.ktk", database([KOVAC]))
        absolute = str(self.folder / "data")
        cases = [
            (konfig_bytes("B.ktk", "", 2), 0, ["names B.ktk in its own folder", "B.ktk: the database, its last "
                                               "separator --2"]),
            (konfig_bytes("A.ktk", "data", 3), 0, ["names A.ktk in the folder \"data\"", "/data/A.ktk: the database"]),
            (konfig_bytes("A.ktk", absolute, 3), 0, [absolute + "/A.ktk: the database, its last separator --3"]),
            (konfig_bytes("A.ktk", "data", 1), 0, ["konfig.dtb:3: note: the counter does not match", "with --2"]),
            (konfig_bytes("X.ktk", "data", 1), 1, ["/data/X.ktk: not found"]),
            (konfig_bytes("A.ktk", "D:\\DATA", 1), 1, ["\"D:\\DATA\", which kartoteka cannot reach: no such drive"]),
            (b"\r\n\r\n1\r\n", 1, ["names no database: kartoteka started there creates one first"]),
        ]
        for data, expected_code, wanted in cases:
            with self.subTest(data=data):
                self.file("konfig.dtb", data)
                code, out, err = run("konfig", self.folder)
                self.assertEqual(code, expected_code, out + err)
                for text in wanted:
                    self.assertIn(text, out + err)
        (self.folder / "konfig.dtb").unlink()
        self.assert_fails(run("konfig", self.folder), 2, "konfig.dtb: cannot be read: no such file")
        self.assert_fails(run("konfig", "B.ktk", cwd=self.folder), 2,
                          "B.ktk: is a file, not the folder of a konfig.dtb (ktk konfig --set B.ktk writes one")

    def test_set_writes_the_counter_from_the_file(self):
        (self.folder / "data").mkdir()
        (self.folder / "start").mkdir()
        db = self.file("data/A.ktk", database([KOVAC, NOVAKOVA], first=7))
        konfig = self.file("data/konfig.dtb", konfig_bytes("OLD.ktk", "C:\\OLD", 1) + b"a fourth line\r\n")
        code, _, err = run("konfig", "--set", db)
        self.assertEqual(code, 0, err)
        self.assertEqual(konfig.read_bytes(), konfig_bytes("A.ktk", "", 9))
        self.assertIn("(it named OLD.ktk in \"C:\\OLD\" before)", err)  # to be found again
        # In another folder, the database's folder by its whole path.
        code, _, err = run("konfig", "--set", "../data/A.ktk", ".", cwd=self.folder / "start")
        self.assertEqual(code, 0, err)
        self.assertEqual((self.folder / "start" / "konfig.dtb").read_bytes(),
                         konfig_bytes("A.ktk", os.path.realpath(self.folder / "data"), 9))
        self.assertIn("names A.ktk in the folder", run("konfig", self.folder / "start")[1])

        konfig.write_bytes(b"kept\r\n")
        unended = self.file("data/U.ktk", database([KOVAC])[:-5])
        cases = [
            (unended, "does not end with a separator line"),
            (self.folder / "data" / "none.ktk", "cannot be read: no such file"),
            (self.folder / "data", "cannot be read: it is a folder"),
        ]
        for given, message in cases:
            with self.subTest(given.name):
                self.assert_fails(run("konfig", "--set", given), 2, message)
                self.assertEqual(konfig.read_bytes(), b"kept\r\n")


    def test_counter_follows_the_separator_that_appending_keeps(self):
        # Appending cuts the Ctrl-Z and the --5 after it: check and the
        # counter both count from --2.
        db = self.file("A.ktk", database([KOVAC]) + b"\x1a\r\n--5\r\n")
        code, _, err = run("konfig", "--set", db)
        self.assertEqual(code, 0, err)
        self.assertEqual((self.folder / "konfig.dtb").read_bytes(), konfig_bytes("A.ktk", "", 2))
        self.assertIn("its last separator --2", run("konfig", self.folder)[1])
        code, out, _ = run("check", db, "--konfig", self.folder / "konfig.dtb")
        self.assertEqual((code, out.splitlines()[-1]), (1, "%s: 1 record, 1 problem" % db))
        self.assertIn("appending cuts it off", out)


class ImportCreate(base.Folder):
    CSV = b"Meno,Priezvisko\r\nJan,Kral\r\n"

    def test_creates_a_missing_database_once_the_input_is_read(self):
        good = self.file("in.csv", self.CSV)
        broken = self.file("broken.csv", b"Meno\r\n-x\r\n")
        self.assert_fails(run("import", "--create", "N.ktk", "--from", "csv", broken, cwd=self.folder), 2,
                          "the value begins with \"-\"")
        self.assertEqual(self.entries(), ["broken.csv", "in.csv"])
        self.assert_fails(run("import", "--create", "N", "--from", "csv", good, cwd=self.folder), 2, "ends in \".ktk\"")
        code, _, err = run("import", "--create", "N.ktk", "--from", "csv", good, cwd=self.folder)
        self.assertEqual((code, err), (0, "ktk: N.ktk: a new, empty database\n"
                                          "ktk: 1 contact imported into N.ktk as record 1\n"))
        self.assertEqual((self.folder / "N.ktk").read_bytes(), database([["JAN", "KRAL"] + [""] * 9]))
        # There already: imported into as without --create (the duplicate skipped).
        code, _, err = run("import", "--create", "N.ktk", "--from", "csv", good, "--keep-duplicates",
                           cwd=self.folder)
        self.assertEqual((code, err), (0, "ktk: 1 contact imported into N.ktk as record 2\n"))


# ---- edit ---------------------------------------------------------------------------------------

class Edit(base.Folder):
    def test_changes_fields_by_name_and_keeps_everything_else(self):
        # Out of sequence: an edit renumbers nothing.
        before = database([KOVAC, NOVAKOVA, EMPTY], first=5)
        db = self.file("A.ktk", before)
        code, out, err = run("edit", db, "6", "mesto=Košice", "PSČ=04001", "--set", "telefon DOMOV=0905 1",
                             "Poznamky=")
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "ktk: %s: record 6 changed; the old file is kept as A.ktk.~1~\n" % db)
        self.assertIn("Record 6", out)
        self.assertIn("Mesto:                  KOšICE", out)
        edited = NOVAKOVA[:3] + ["KOšICE", "", "04001", "0905 1"] + NOVAKOVA[7:]
        self.assertEqual(db.read_bytes(), database([KOVAC, edited, EMPTY], first=5))
        self.assertEqual((self.folder / "A.ktk.~1~").read_bytes(), before)
        # Values it holds already: nothing written.
        code, _, err = run("edit", db, "6", "Psc=04001")
        self.assertEqual(code, 0, err)
        self.assertIn("holds these values already; nothing was changed", err)
        self.assertEqual(self.entries(), ["A.ktk", "A.ktk.~1~"])

    def test_the_last_three_backups_are_kept_and_repairs_for_good(self):
        db = self.file("A.ktk", database([KOVAC], first=5))
        self.assertEqual(run("repair", db)[0], 0)
        repaired = db.read_bytes()
        versions = [repaired]
        for town in ("A", "B", "C", "D", "E"):
            code, _, err = run("edit", db, "1", "Mesto=" + town)
            self.assertEqual(code, 0, err)
            self.assertTrue(err.endswith("the old file is kept as A.ktk.~%d~\n" % len(versions)), err)
            versions.append(db.read_bytes())
        self.assertEqual(self.entries(), ["A.ktk", "A.ktk.bak", "A.ktk.~3~", "A.ktk.~4~", "A.ktk.~5~"])
        self.assertEqual((self.folder / "A.ktk.bak").read_bytes(), database([KOVAC], first=5))
        for number in (3, 4, 5):
            self.assertEqual((self.folder / ("A.ktk.~%d~" % number)).read_bytes(), versions[number - 1])

    def test_refuses_as_import_refuses_and_changes_nothing(self):
        before = database([KOVAC, NOVAKOVA])
        twice = database([KOVAC, NOVAKOVA])[:-5] + b"--2\r\n"
        # A separator that gives no number ("Record ?" in the list): no
        # number typed picks its record, not even the -1 it is counted as.
        unnumbered = database([KOVAC, NOVAKOVA])[:-5] + b"--99999\r\n"
        values = ["-x", "\U0001F600", "A" * 127, "a\x1bb"]
        cases = [
            (before, ["2", "Meno"], "\"Meno\" is no FIELD=VALUE"),
            (before, ["2", "Email=x"], "\"Email\" is no field; the fields are Meno, Priezvisko"),
            (before, ["3", "Meno=x"], "holds no record 3"),
            (before, ["x2", "Meno=x"], "\"x2\" is no record number"),
            (before, ["2"], "nothing to change"),
            (twice, ["1", "Meno=x"], "2 records have the number 1"),
            (unnumbered, ["--", "-1", "Meno=x"], "holds no record -1"),
            (b"--1\r\nA\r\n", ["1", "Meno=x"], "its last record has 1 lines"),
        ]
        # A value that import refuses is refused with import's words.
        for value in values:
            source = self.file("in.csv", ("Meno\r\n%s\r\n" % value).encode())
            code, _, message = run("import", self.file("I.ktk", b"--1\r\n"), "--from", "csv", source)
            self.assertEqual(code, 2, message)
            cases.append((before, ["2", "Priezvisko=" + value],
                          "record 2: field \"Priezvisko\": " + message.split("field \"Meno\": ", 1)[1].strip()))
        for data, args, message in cases:
            with self.subTest(args=args):
                db = self.file("A.ktk", data)
                self.assert_fails(run("edit", db, *args), 2, message)
                self.assertEqual(db.read_bytes(), data)
                self.assertEqual([name for name in self.entries() if name.startswith("A.ktk.")], [])

    def test_waits_for_a_record_being_entered(self):
        db = self.file("A.ktk", database([KOVAC]))
        with open(db, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            start = time.monotonic()
            result = run("edit", db, "1", "Meno=X")
            waited = time.monotonic() - start
        self.assert_fails(result, 2, "another program is writing it")
        self.assertGreaterEqual(waited, 10)
        self.assertEqual(db.read_bytes(), database([KOVAC]))


# ---- delete -------------------------------------------------------------------------------------

class Delete(base.Folder):
    def test_removes_records_and_renumbers_the_rest_as_repair_does(self):
        r = record_lines
        records = [r("A"), r("B"), r("C"), r("D")]
        before = database(records, first=3)
        db = self.file("A.ktk", before)
        konfig = self.file("konfig.dtb", konfig_bytes("A.ktk", "C:\\KART", 7))
        code, out, err = run("delete", db, "6", "4", "4", "--konfig", konfig)
        self.assertEqual(code, 0, err)
        self.assertEqual(out.splitlines(), ["removed      4  B", "removed      6  D"])
        self.assertIn("2 records removed, the records after renumbered, 2 left; the old file is kept as A.ktk.~1~",
                      err)
        self.assertEqual(db.read_bytes(), database([r("A"), r("C")]))
        self.assertEqual((self.folder / "A.ktk.~1~").read_bytes(), before)
        self.assertEqual(konfig.read_bytes(), konfig_bytes("A.ktk", "C:\\KART", 3))
        # The last record too: an empty database is "--1" alone.
        self.assertEqual(run("delete", db, "1", "2")[0], 0)
        self.assertEqual(db.read_bytes(), b"--1\r\n")
        self.assertEqual((self.folder / "A.ktk.~2~").read_bytes(), database([r("A"), r("C")]))

    def test_empty_records_and_duplicates(self):
        r = record_lines
        blank = [" ", "", "  "] + [""] * 8
        records = [r("A"), EMPTY, r("B"), r("A"), blank, r("A", "X"), r("B"), EMPTY]
        cases = [
            (["--empty"], [r("A"), r("B"), r("A"), r("A", "X"), r("B")]),
            (["--duplicates"], [r("A"), EMPTY, r("B"), blank, r("A", "X")]),
            (["--empty", "--duplicates", "6"], [r("A"), r("B")]),
        ]
        for args, left in cases:
            with self.subTest(args=args):
                db = self.file("A.ktk", database(records))
                code, _, err = run("delete", db, *args)
                self.assertEqual(code, 0, err)
                self.assertEqual(db.read_bytes(), database(left))
                (self.folder / "A.ktk.~1~").unlink()
        db = self.file("A.ktk", database([r("A"), r("B")]))
        code, _, err = run("delete", db, "--empty", "--duplicates")
        self.assertEqual((code, err), (0, "ktk: %s: no record to remove; nothing was changed\n" % db))
        self.assertEqual(self.entries(), ["A.ktk"])

    def test_refuses_all_or_nothing(self):
        before = database([KOVAC, NOVAKOVA])
        cases = [
            (["1", "5"], "holds no record 5"),
            ([], "nothing to remove: give record numbers, --empty or --duplicates"),
            (["1", "--konfig", self.folder / "none.dtb"], "none.dtb: cannot be read"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                db = self.file("A.ktk", before)
                self.assert_fails(run("delete", db, *args), 2, message)
                self.assertEqual(db.read_bytes(), before)
                self.assertEqual(self.entries(), ["A.ktk"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ktk", required=True)
    options, rest = parser.parse_known_args()
    base.KTK = os.path.abspath(options.ktk)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
