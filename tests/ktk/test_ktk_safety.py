#!/usr/bin/env python3
"""ktk never loses or damages a database, as a careful user and an attacker
of its input try it: folders that take no new file (as root and as an
unprivileged user), names through symbolic links, values that would break
the records' framing, input from pipes, escape sequences in the input, and
files that are no plain files.

Usage: test_ktk_safety.py --ktk PATH [unittest arguments]
"""
import argparse
import os
import pathlib
import pty
import resource
import signal
import subprocess
import sys
import threading
import unittest

import test_ktk_program as base

# An unprivileged user, for the folders that user may not write (root may).
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
ONE_VCARD = b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A B\r\nEND:VCARD\r\n"


def run_as(prefix, *args, **options):
    result = subprocess.run([*prefix, base.KTK, *map(str, args)], capture_output=True, timeout=60, **options)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def restarted(count, restart):
    """A database whose separators start again from 2 after record `restart`."""
    lines = ["--1"]
    for number in range(2, count + 2):
        lines += base.record_lines("R%d" % number) + ["--%d" % (number if number <= restart + 1 else number - restart)]
    return "".join(line + "\r\n" for line in lines).encode()


class Folder(base.Folder):
    def setUp(self):
        super().setUp()
        self.folder.chmod(0o755)  # so that an unprivileged user reaches what is in it


# ---- Folders that take no new file -------------------------------------------------------

class NoNewFiles(Folder):
    def cases(self):
        """(title, command prefix, folder mode, file mode): as root (or its owner) in a folder of mode 555,
        and as a user who may write the file but not its folder."""
        yield "folder 555", [], 0o555, 0o644
        if os.getuid() == 0:
            yield "nobody, folder of root", AS_NOBODY, 0o755, 0o666

    def test_repair_import_edit_and_delete_change_nothing_and_say_why(self):
        damaged = restarted(2000, 1000)
        sound = restarted(2000, 2000)
        vcf = self.file("in.vcf", ONE_VCARD)
        commands = [(["repair"], damaged), (["import", "--from", "vcard", vcf], damaged),
                    (["edit", "1", "Meno=X"], sound), (["delete", "1"], sound),
                    (["merge", "--apply", "--records", "1,2", "--take", "1:Meno"], sound)]
        for title, prefix, folder_mode, file_mode in self.cases():
            for command, before in commands:
                with self.subTest(title, command=command[0]):
                    folder = self.folder / ("ro-" + command[0] + str(folder_mode))
                    folder.mkdir()
                    db = folder / "A.ktk"
                    db.write_bytes(before)
                    db.chmod(file_mode)
                    inode = db.stat().st_ino
                    folder.chmod(folder_mode)
                    try:
                        result = run_as(prefix, command[0], db, *command[1:])
                        self.assert_fails(result, 2, "its folder takes no new files")
                        self.assertNotIn("repaired", result[1])
                        self.assertEqual(db.read_bytes(), before)
                        self.assertEqual((db.stat().st_ino, db.stat().st_nlink), (inode, 1))
                        self.assertEqual(sorted(os.listdir(folder)), ["A.ktk"])
                    finally:
                        folder.chmod(0o755)

    def test_sound_database_needs_no_new_file(self):
        folder = self.folder / "ro"
        folder.mkdir()
        db = folder / "A.ktk"
        db.write_bytes(base.database([base.KOVAC]))
        folder.chmod(0o555)
        try:
            code, out, err = base.run("repair", db)
        finally:
            folder.chmod(0o755)
        self.assertEqual((code, err), (0, ""))
        self.assertIn("nothing to repair", out)


# ---- Copies left beside the database ------------------------------------------------------------

class CopiesLeft(Folder):
    def test_check_names_them_and_the_next_change_removes_them(self):
        ended = subprocess.Popen(["true"])
        ended.wait()
        vcf = self.file("in.vcf", ONE_VCARD)
        # (the copy a killed ktk left, what check and the warning call it)
        strays = [(".A.ktk.%d-1-2a-0.tmp" % ended.pid, "of it"),
                  (".A.ktk.sync.%d-1-2b-0.tmp" % ended.pid, "of its sync state A.ktk.sync")]
        commands = [["import", "--from", "vcard", vcf], ["repair"], ["edit", "1", "Meno=X"], ["delete", "1"],
                    ["merge", "--apply"]]
        for stray, what in strays:
            for command in commands:
                with self.subTest(stray, command=command[0]):
                    db = self.file("A.ktk", base.database([base.KOVAC, base.NOVAKOVA]))
                    self.file(stray, b"half a copy")
                    code, out, err = base.run("check", db)
                    self.assertEqual((code, err), (0, ""))
                    self.assertIn("a copy %s, %s (11 bytes), was left by a program stopped before its end"
                                  % (what, stray), out)
                    code, _, err = base.run(command[0], db, *command[1:])
                    self.assertEqual(code, 0, err)
                    self.assertIn("warning: %s: removed 1 copy %s" % (db, what), err)
                    self.assertNotIn(stray, self.entries())


# ---- Names as the kernel takes them ---------------------------------------------------------

class LinkedFolders(Folder):
    def test_a_name_through_a_link_is_the_file_the_kernel_finds(self):
        (self.folder / "a" / "b").mkdir(parents=True)
        os.symlink("a/b", self.folder / "s")
        theirs = self.file("a/DB.ktk", base.database([base.KOVAC]))
        decoy = self.file("DB.ktk", base.database([base.NOVAKOVA]))  # where "s/.." would be as text
        vcf = self.file("in.vcf", ONE_VCARD)
        code, _, err = base.run("import", "s/../DB.ktk", "--from", "vcard", vcf, cwd=self.folder)
        self.assertEqual((code, err), (0, "ktk: 1 contact imported into s/../DB.ktk as record 2\n"))
        self.assertTrue(theirs.read_bytes().endswith(b"A\r\nB\r\n" + b"\r\n" * 9 + b"--3\r\n"))
        self.assertEqual(decoy.read_bytes(), base.database([base.NOVAKOVA]))

        before = theirs.read_bytes()
        os.link(theirs, self.folder / "a" / "second.ktk")
        for output in ("s/../DB.ktk", "a/second.ktk", "a/b/../DB.ktk"):
            with self.subTest(output):
                self.assert_fails(base.run("export", "a/DB.ktk", "--to", "csv", "-o", output, cwd=self.folder), 2,
                                  "is the database itself")
                self.assertEqual(theirs.read_bytes(), before)
        code, out, _ = base.run("check", "s/../DB.ktk", cwd=self.folder)
        self.assertEqual((code, out.splitlines()[-1]), (0, "s/../DB.ktk: 2 records, no problems"))

    def test_an_output_through_a_loop_of_links_is_refused_at_once(self):
        db = self.file("A.ktk", base.database([base.KOVAC]))
        os.symlink("loop2", self.folder / "loop1")
        os.symlink("loop1", self.folder / "loop2")
        self.assert_fails(base.run("export", db, "--to", "vcard", "-o", self.folder / "loop1", timeout=10), 2,
                          "loop1: cannot be written")
        self.assertEqual(sorted(self.entries()), ["A.ktk", "loop1", "loop2"])

    def test_edit_and_delete_change_the_file_a_name_leads_to(self):
        (self.folder / "a" / "b").mkdir(parents=True)
        os.symlink("a/b", self.folder / "s")
        os.symlink("a/DB.ktk", self.folder / "link.ktk")
        before = base.database([base.KOVAC, base.NOVAKOVA])
        decoy = self.file("DB.ktk", before)
        cases = [
            ("s/../DB.ktk", ["edit", "2", "Meno=Zora"], [base.KOVAC, ["ZORA"] + base.NOVAKOVA[1:]], "a"),
            ("link.ktk", ["delete", "1"], [base.NOVAKOVA], "."),
        ]
        for name, command, after, backup_folder in cases:
            with self.subTest(name):
                theirs = self.file("a/DB.ktk", before)
                code, _, err = base.run(command[0], name, *command[1:], cwd=self.folder)
                self.assertEqual(code, 0, err)
                self.assertEqual(theirs.read_bytes(), base.database(after))
                self.assertTrue((self.folder / "link.ktk").is_symlink())
                self.assertEqual(decoy.read_bytes(), before)
                backup = self.folder / backup_folder / (os.path.basename(name) + ".~1~")
                self.assertEqual(backup.read_bytes(), before)
                backup.unlink()


# ---- Values that would break the framing ------------------------------------------------------

class Framing(Folder):
    CASES = [
        ("csv", b"Meno,Priezvisko\r\n--4,X\r\n", ':2: field "Meno": the value begins with "-"'),
        ("csv", b"Priezvisko,Meno\r\nX,-\r\n", ':2: field "Meno": the value begins with "-"'),
        ("csv", b"Meno\r\nA\x1b[2JB\r\n", ':2: field "Meno": the value holds the control character U+001B'),
        ("csv", b"Poznamky\r\nzvonec\x07\r\n", ':2: field "Poznamky": the value holds the control character U+0007'),
        ("csv", b"Mesto\r\nA\x00B\r\n", ':2: field "Mesto": the value holds the control character U+0000'),
        ("csv", b"Mesto\r\nA\x1fB\r\n", ':2: field "Mesto": the value holds the control character U+001F'),
        ("vcard", b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:-5;Jan;;;\r\nEND:VCARD\r\n",
         ':3: field "Priezvisko": the value begins with "-"'),
        ("vcard", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nNOTE:x\\ny\x1bz\r\nEND:VCARD\r\n",
         ':4: field "Poznamky": the value holds the control character U+001B'),
    ]

    def test_import_refuses_what_search_could_not_find(self):
        before = base.database([base.KOVAC])
        for form, data, message in self.CASES:
            with self.subTest(data=data):
                db = self.file("A.ktk", before)
                source = self.file("in." + form, data)
                self.assert_fails(base.run("import", db, "--from", form, source), 2, message)
                self.assertEqual(db.read_bytes(), before)

    def test_check_reports_control_characters(self):
        db = self.file("A.ktk", base.database([base.record_lines("A\x1bB"), base.record_lines("C", "D\x00")]))
        code, out, err = base.run("check", db)
        self.assertEqual((code, err), (1, ""))
        lines = out.splitlines()
        self.assertIn(':2: field "Meno" "A←B" holds the control character U+001B', lines[0])
        self.assertIn(':24: field "Poznamky" "D " holds the control character U+0000', lines[1])
        self.assertEqual(len(lines), 3, out)


# ---- Input read once -----------------------------------------------------------------------------

class Pipes(Folder):
    CSV = b"Meno,Priezvisko\r\nJan,Kral\r\n"

    def imports(self, *args, **options):
        db = self.file("A.ktk", b"--1\r\n")
        code, _, err = run_as([], "import", db, "--from", "csv", *args, **options)
        self.assertEqual((code, err), (0, "ktk: 1 contact imported into %s as record 1\n" % db))
        self.assertEqual(db.read_bytes(), b"--1\r\nJAN\r\nKRAL\r\n" + b"\r\n" * 9 + b"--2\r\n")

    def test_dash_and_dev_stdin_are_standard_input(self):
        for name in ("-", "/dev/stdin"):
            with self.subTest(name):
                self.imports(name, input=self.CSV)

    def test_a_pipe_named_by_the_shell_is_read_once(self):
        reading, writing = os.pipe()
        writer = threading.Thread(target=lambda: (os.write(writing, self.CSV), os.close(writing)))
        writer.start()
        try:
            self.imports("/dev/fd/%d" % reading, pass_fds=[reading])
        finally:
            writer.join()
            os.close(reading)


# ---- Nothing from the input steers the terminal -------------------------------------------------

class Escapes(Folder):
    STEERING = (b"\x1b", b"\x07", b"\xc2\x9b", b"\x9b")

    def test_input_quoted_in_messages_shows_its_control_characters(self):
        # A column that no field takes is named in the summary of an import that succeeds.
        cases = [
            ("csv", b'Meno,"\x1b[2J\x1b]52;c;aGk=\x07"\r\nJan,x\r\n', 0, "not stored: ←[2J←]52;c;aGk=• \u00d71"),
            ("csv", b"Meno,\xc2\x9b2J\r\nJan,x\r\n", 0, "not stored: \ufffd2J \u00d71"),
            ("csv", b"Meno\r\nJan\x1b[2J\r\n", 2, 'the control character U+001B'),
            ("vcard", b"BEGIN:VCARD\r\nVERSION:\x1b[2J\r\nEND:VCARD\r\n", 2, 'vCard version "←[2J"'),
            ("vcard", b"BEGIN:VCARD\r\nN;CHARSET=\x1b[31m:x\r\nEND:VCARD\r\n", 2, 'character set "←[31M"'),
            ("vcard", b"BEGIN:VCARD\r\nN:\xc2\x9b2J;;;;\r\nEND:VCARD\r\n", 2, "U+009B is not in code page 852"),
            ("vcard", b"BEGIN:VCARD\r\nN:A;;;;\r\nX-\x1b[2J:b\r\nEND:VCARD\r\n", 2, "not a vCard line"),
        ]
        for form, data, code, message in cases:
            with self.subTest(data=data):
                db = self.file("A.ktk", b"--1\r\n")
                source = self.file("in." + form, data)
                result = subprocess.run([base.KTK, "import", db, "--from", form, source], capture_output=True,
                                        timeout=60)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertFalse([s for s in self.STEERING if s in result.stderr], result.stderr)
                self.assertIn(message, result.stderr.decode())

    def test_a_counter_of_konfig_dtb_is_shown_visibly(self):
        db = self.file("A.ktk", base.database([base.KOVAC]))
        konfig = self.file("konfig.dtb", b"A.ktk\r\n\r\n\x1b[2J\r\n")
        result = subprocess.run([base.KTK, "check", db, "--konfig", konfig], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0)  # a counter out of step is a note
        self.assertNotIn(b"\x1b", result.stdout)
        self.assertIn('the counter "←[2J"', result.stdout.decode())

    def test_an_export_to_a_terminal_shows_control_characters(self):
        db = self.file("A.ktk", base.database([base.record_lines("A\x1b[2JB\x07")]))
        for form in ("csv", "vcard", "json"):
            with self.subTest(form):
                master, slave = pty.openpty()
                process = subprocess.Popen([base.KTK, "export", db, "--to", form], stdout=slave,
                                           stderr=subprocess.PIPE)
                os.close(slave)
                shown = b""
                while True:
                    try:
                        piece = os.read(master, 65536)
                    except OSError:  # the terminal is hung up once the program ends
                        break
                    if not piece:
                        break
                    shown += piece
                os.close(master)
                self.assertEqual(process.wait(timeout=60), 0, process.stderr.read())
                process.stderr.close()
                self.assertNotIn(b"\x1b", shown)
                self.assertNotIn(b"\x07", shown)
                self.assertIn("A←[2JB•" if form != "json" else "\\u001b", shown.decode())
        # Into a file the bytes stay as they are.
        out = self.folder / "out.csv"
        self.assertEqual(base.run("export", db, "--to", "csv", "-o", out)[0], 0)
        self.assertIn(b"A\x1b[2JB\x07", out.read_bytes())


# ---- What is no plain file, and forms of text ktk does not read -----------------------------

class NotFiles(Folder):
    def test_devices_are_refused_at_once(self):
        for command in (["list"], ["check"], ["find", "-", "x"], ["export", "-", "--to", "csv"], ["repair"]):
            with self.subTest(command[0]):
                args = [a if a != "-" else "/dev/zero" for a in command]
                if len(args) == 1:
                    args.append("/dev/zero")
                code, out, err = base.run(*args, timeout=20)
                self.assertEqual((code, out), (2, ""))
                self.assertIn("/dev/zero: cannot be read: it is no file but a device or a pipe", err)

    def test_cr_only_and_utf16_files_are_named_for_what_they_are(self):
        cases = [
            (b"Meno\rJan\rEva\r", "line ends are CR only"),
            ("Meno\r\nJan\r\n".encode("utf-16-le"), "UTF-16 text without its byte order mark; --encoding UTF-16LE"),
            ("Meno\r\nJan\r\n".encode("utf-16-be"), "UTF-16 text without its byte order mark; --encoding UTF-16LE"),
        ]
        db = self.file("A.ktk", b"--1\r\n")
        for data, message in cases:
            with self.subTest(message, data=data[:6]):
                self.assert_fails(base.run("import", db, "--from", "csv", self.file("in.csv", data)), 2,
                                  "in.csv: " + message)
        # With its byte order mark, UTF-16 is read as what it is.
        code, _, err = base.run("import", db, "--from", "csv", self.file("in.csv", "Meno\r\nJán\r\n".encode("utf-16")))
        self.assertEqual(code, 0, err)
        self.assertEqual(db.read_bytes(), base.database([["JáN"] + [""] * 10]))


# ---- A repair that cannot be written says so once ---------------------------------------------

def file_size_limit(size):
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


class RepairFailures(Folder):
    def test_a_full_disk_or_a_read_only_file_is_told_once_truthfully(self):
        damaged = restarted(300, 100)
        cases = [
            ("full disk", 0o644, file_size_limit(len(damaged) // 2), "the disk could not be written"),
            ("read-only file", 0o444, None, "access denied"),
        ]
        for title, mode, limit, message in cases:
            with self.subTest(title):
                db = self.file("A.ktk", damaged)
                db.chmod(mode)
                result = run_as([], "repair", db, preexec_fn=limit)
                self.assert_fails(result, 2, "could not be repaired, and is as it was: " + message)
                self.assertEqual(result[1], "")
                self.assertEqual(db.read_bytes(), damaged)
                self.assertEqual(self.entries(), ["A.ktk"])
                db.unlink()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ktk", required=True)
    options, rest = parser.parse_known_args()
    base.KTK = os.path.abspath(options.ktk)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
