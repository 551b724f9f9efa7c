#!/usr/bin/env python3
"""ktk merge through the real program, on a small book: the preview leaves
the bytes as they were, --apply writes the expected file (check finds it
clean, the old bytes kept as a backup), --take and --records settle what
the rules leave, what it refuses changes nothing, and on a terminal it asks
group by group.

Usage: test_ktk_merge.py --ktk PATH [unittest arguments]
"""
import argparse
import sys
import time
import unittest

import test_ktk_program as base
from pty_harness import PtyProgram
from test_ktk_program import database, run

# A book in which Jan Novak is twice, written otherwise each time; Eva is
# twice under one birth number, before and after her wedding; another Jan
# Novak lives elsewhere, and another Novak shares only the surname.
JAN = ["JAN", "NOVAK", "HLAVNA 5", "KOSICE", "", "04001", "0905 123 456", "", "", "", "MA PSA"]
HORVATH = ["PETER", "HORVATH", "", "TRNAVA", "", "", "033 222", "", "", "", ""]
JAN_AGAIN = ["NOVáK", "JáN", "", "KOšICE", "SLOVENSKO", "040 01", "+421905123456", "UčITEľ", "", "800101/0006",
             "ALERGIA"]
EVA = ["EVA", "MALA", "", "NITRA", "", "", "", "", "", "806101/0001", ""]
OTHER_JAN = ["JAN", "NOVAK", "", "PRESOV", "", "", "", "", "", "", ""]
EVA_WED = ["EVA", "KOVACOVA", "", "NITRA", "", "", "037 1", "", "", "8061010001", ""]
PETER_NOVAK = ["PETER", "NOVAK", "", "KOSICE", "", "", "", "", "", "", ""]
BOOK = [JAN, HORVATH, JAN_AGAIN, EVA, OTHER_JAN, EVA_WED, PETER_NOVAK]

JAN_MERGED = ["JáN", "NOVáK", "HLAVNA 5", "KOšICE", "SLOVENSKO", "04001", "0905 123 456", "UčITEľ", "",
              "800101/0006", "MA PSA; ALERGIA"]
EVA_MERGED = ["EVA", "KOVACOVA", "", "NITRA", "", "", "037 1", "", "", "806101/0001", ""]
EVA_LEFT = ("group 2: Priezvisko disagrees (MALA, KOVACOVA): --take 4:Priezvisko or --take 6:Priezvisko\n")


class Merge(base.Folder):
    def setUp(self):
        super().setUp()
        self.db = self.file("A.ktk", database(BOOK))

    def test_the_preview_shows_each_group_and_changes_nothing(self):
        code, out, err = run("merge", self.db)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "ktk: %s: 2 groups of records to merge, 1 of them with values that disagree "
                              "(--take settles them); nothing was changed (--apply merges)\n" % self.db)
        tables = out.split("\n\n")
        self.assertEqual(tables[0].splitlines(), [
            "group 1: records 1, 3",
            "                          1             3              merged",
            "  Meno                    JAN           NOVáK          JáN",
            "  Priezvisko              NOVAK         JáN            NOVáK",
            "  Ulica                   HLAVNA 5                     HLAVNA 5",
            "  Mesto                   KOSICE        KOšICE         KOšICE",
            "  Stat                                  SLOVENSKO      SLOVENSKO",
            "  Psc                     04001         040 01         04001",
            "  Telefon domov           0905 123 456  +421905123456  0905 123 456",
            "  Zamestnanie                           UčITEľ         UčITEľ",
            "  Rodne cislo                           800101/0006    800101/0006",
            "  Poznamky                MA PSA        ALERGIA        MA PSA; ALERGIA"])
        self.assertIn("  Priezvisko              MALA         KOVACOVA    "
                      "disagrees: --take 4:Priezvisko or --take 6:Priezvisko\n", tables[1])
        self.assertNotIn("Ulica", tables[1])  # no record of the group has one
        self.assertEqual(self.db.read_bytes(), database(BOOK))
        self.assertEqual(self.entries(), ["A.ktk"])

    def test_apply_merges_what_agrees_and_take_settles_the_rest(self):
        code, out, err = run("merge", self.db, "--apply")
        self.assertEqual(code, 3, err)
        self.assertEqual(out, "group 1: records 1, 3 merged into one, now record 1\n" + EVA_LEFT)
        self.assertIn("1 group merged, 1 record removed, the records after renumbered, 6 left; the old file is "
                      "kept as A.ktk.~1~", err)
        after = [JAN_MERGED, HORVATH, EVA, OTHER_JAN, EVA_WED, PETER_NOVAK]
        self.assertEqual(self.db.read_bytes(), database(after))
        self.assertEqual((self.folder / "A.ktk.~1~").read_bytes(), database(BOOK))
        self.assertEqual(run("check", self.db)[:2], (0, "%s: 6 records, no problems\n" % self.db))
        # Eva is records 3 and 5 now; her new surname settles it.
        code, out, err = run("merge", self.db, "--apply", "--group", "1", "--take", "5:priezvisko")
        self.assertEqual((code, out), (0, "group 1: records 3, 5 merged into one, now record 3\n"), err)
        self.assertEqual(self.db.read_bytes(), database([JAN_MERGED, HORVATH, EVA_MERGED, OTHER_JAN, PETER_NOVAK]))
        self.assertEqual((self.folder / "A.ktk.~2~").read_bytes(), database(after))
        # Nothing is left to merge, and nothing more is written.
        self.assertEqual(run("merge", self.db, "--apply")[0], 0)
        self.assertEqual(self.entries(), ["A.ktk", "A.ktk.~1~", "A.ktk.~2~"])

    def test_records_named_are_one_group_and_the_counter_follows(self):
        konfig = self.file("konfig.dtb", b"A.ktk\r\n\r\n8\r\n")
        # Horvath and the other Novak share a first name only: every field
        # but that one is to be taken.
        code, out, err = run("merge", self.db, "--records", "7,2", "--apply", "--take", "7:Priezvisko",
                             "--take", "7:Mesto", "--take", "2:telefon domov", "--konfig", konfig)
        self.assertEqual((code, out), (0, "group 1: records 2, 7 merged into one, now record 2\n"), err)
        self.assertIn("konfig.dtb: the counter is now 7", err)
        merged = ["PETER", "NOVAK", "", "KOSICE", "", "", "033 222", "", "", "", ""]
        self.assertEqual(self.db.read_bytes(), database([JAN, merged, JAN_AGAIN, EVA, OTHER_JAN, EVA_WED]))
        self.assertEqual(konfig.read_bytes(), b"A.ktk\r\n\r\n7\r\n")

    def test_what_it_refuses_changes_nothing(self):
        cases = [
            (["--take", "1:Farba"], 'is no N:FIELD (a record\'s number and a field: Meno, Priezvisko'),
            (["--take", "Mesto"], "is no N:FIELD"),
            (["--take", "2:Mesto", "--apply"], "record 2 is in no group to merge"),
            (["--take", "99:Mesto"], "holds no record 99"),
            (["--take", "1:Mesto", "--take", "3:Mesto"], "group 1 is given two values of Mesto"),
            (["--group", "3", "--apply"], "holds no group 3 (2 found"),
            (["--group", "x"], "--group \"x\" is no group's number"),
            (["--records", "1"], "--records 1 names one record"),
            (["--records", "1,3", "--records", "3,5"], "record 3 is named twice"),
            (["--records", "1,x", "--apply"], '"x" is no record number'),
            (["--records", "1,3", "--group", "1"], "give one or the other"),
            (["--konfig", "none.dtb", "--apply"], "none.dtb"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments):
                self.assert_fails(run("merge", self.db, *arguments), 2, message)
                self.assertEqual(self.db.read_bytes(), database(BOOK))
                self.assertEqual(self.entries(), ["A.ktk"])

    def test_a_book_without_near_duplicates_is_left_as_it_is(self):
        self.db.write_bytes(database([JAN, HORVATH, OTHER_JAN]))
        for arguments in ([], ["--apply"]):
            with self.subTest(arguments):
                self.assertEqual(run("merge", self.db, *arguments),
                                 (0, "", "ktk: %s: no records to merge; nothing was changed\n" % self.db))
                self.assertEqual(self.entries(), ["A.ktk"])


class Questions(base.Folder):
    """On a terminal, group by group: y merges, n leaves, q leaves the rest; a
    field that disagrees is asked about first."""

    def setUp(self):
        super().setUp()
        self.db = self.file("A.ktk", database(BOOK))

    def start(self, width=120):
        self.asked = {}
        program = PtyProgram([base.KTK, "merge", str(self.db)], env={"LC_ALL": "C.UTF-8"}, width=width)
        self.addCleanup(program.close)
        return program

    def answer(self, program, question, answer):
        """The answer, once the question is asked again (the terminal holds
        what is typed until it is read): counted in the times it was asked."""
        question = question.encode()
        times = self.asked.get(question, 0) + 1
        self.asked[question] = times
        for _ in range(500):
            if program.output().count(question) >= times:
                program.write(answer.encode() + b"\n")
                return
            if program.process.poll() is not None:
                break
            time.sleep(0.02)
        raise AssertionError("not asked %r (time %d); output ends %r" % (question, times, program.output()[-500:]))

    def test_the_answers_decide_and_a_field_is_chosen_by_its_number(self):
        program = self.start()
        self.answer(program, "Merge group 1 [y,n,q,?]? ", "y")
        self.answer(program, "Which Priezvisko to keep [1-2,n,q,?]? ", "x")
        program.wait_for_output(b"1, 2, ... - keep that value")  # the help, then the question again
        self.answer(program, "Which Priezvisko to keep [1-2,n,q,?]? ", "2")
        program.wait_for_output(b"  Priezvisko              MALA         KOVACOVA    KOVACOVA")
        self.answer(program, "Merge group 2 [y,n,q,?]? ", "y")
        self.assertEqual(program.wait(), 0, program.output()[-2000:])
        self.assertEqual(self.db.read_bytes(), database([JAN_MERGED, HORVATH, EVA_MERGED, OTHER_JAN, PETER_NOVAK]))

    def test_no_and_quit_leave_groups(self):
        for answers, merged in ((["n", "q"], database(BOOK)), (["q"], database(BOOK))):
            with self.subTest(answers):
                program = self.start(width=50)
                # A narrow terminal cuts the records' values, never the merged one.
                program.wait_for_output("  Telefon domov           0905 ~  +4219~  0905 123 456\r\n".encode())
                self.answer(program, "Merge group 1 [y,n,q,?]? ", answers[0])
                if len(answers) > 1:
                    self.answer(program, "Which Priezvisko to keep [1-2,n,q,?]? ", answers[1])
                self.assertEqual(program.wait(), 0, program.output()[-2000:])
                self.assertIn(b"nothing was changed", program.output())
                self.assertEqual(self.db.read_bytes(), merged)
                self.assertEqual(self.entries(), ["A.ktk"])

    def test_a_file_changed_while_asking_is_left_as_it_was_changed(self):
        program = self.start()
        self.answer(program, "Merge group 1 [y,n,q,?]? ", "y")
        program.wait_for_output(b"Which Priezvisko to keep")
        # Another program rewrites the file (one of Eva's records edited).
        changed = database([JAN, HORVATH, JAN_AGAIN, EVA, OTHER_JAN, EVA_WED[:3] + ["ZVOLEN"] + EVA_WED[4:],
                            PETER_NOVAK])
        self.db.write_bytes(changed)
        program.write(b"n\n")
        self.assertEqual(program.wait(), 2)
        self.assertIn(b"was changed while the questions were answered; nothing was changed", program.output())
        self.assertEqual(self.db.read_bytes(), changed)

    def test_records_appended_while_asking_stay(self):
        program = self.start()
        self.answer(program, "Merge group 1 [y,n,q,?]? ", "y")
        program.wait_for_output(b"Which Priezvisko to keep")
        appended = ["ZUZANA"] + [""] * 10
        self.db.write_bytes(database(BOOK + [appended]))
        program.write(b"q\n")
        self.assertEqual(program.wait(), 0, program.output()[-2000:])
        self.assertEqual(self.db.read_bytes(),
                         database([JAN_MERGED, HORVATH, EVA, OTHER_JAN, EVA_WED, PETER_NOVAK, appended]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ktk", required=True)
    options, rest = parser.parse_known_args()
    base.KTK = options.ktk
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
