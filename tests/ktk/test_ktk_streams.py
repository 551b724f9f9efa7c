#!/usr/bin/env python3
"""ktk's input and output as a shell's redirections take them: an endless
or huge input to import ends at its first line past a bound, while it is
read; an export's -o is standard output for "-", and what is no plain file
(a device, a pipe, a socket, a descriptor named as /dev/fd/N, also through
a link) is written straight through, never replaced.

Usage: test_ktk_streams.py --ktk PATH [unittest arguments]
"""
import argparse
import os
import pty
import socket
import stat
import subprocess
import sys
import threading
import unittest

import test_ktk_program as base

# ---- Endless input ends at its first line past a bound ----------------------------------------

MIB = 1 << 20


class EndlessInput(base.Folder):
    # (format, what comes first, what then comes for ever, the message, at most how much is read)
    CASES = [
        ("vcard", b"", b"\0", "standard input:1: a line of more than 1 MiB", 2 * MIB),
        ("csv", b"", b"\0", "standard input:1: a line of more than 1 MiB", 2 * MIB),
        ("csv", b"Meno\r\n\"", b"x", "standard input:2: a line of more than 1 MiB", 2 * MIB),
        ("csv", b"Meno\r\n", b"\r\n", "standard input:524290: more than 1 MiB of empty lines", 2 * MIB),
        # 524,289 empty lines of two bytes are the first past 1 MiB.
        ("vcard", b"", b"\r\n", "standard input:524289: more than 1 MiB of blank lines", 2 * MIB),
        # Folded lines that add nothing to the line, and soft line breaks alone.
        ("vcard", b"", b" \r\n", "standard input:1: a line of more than 1 MiB", 2 * MIB),
        ("vcard", b"BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;QUOTED-PRINTABLE:a=\r\n", b"=\r\n",
         "standard input:3: NOTE: a line of more than 1 MiB", 2 * MIB),
        # A picture's value is read past, up to a bound of its own.
        ("vcard", b"BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b:", b"A",
         "standard input:3: a line of more than 64 MiB", 66 * MIB),
        ("vcard", b"BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b:\r\n", b" " + b"A" * 73 + b"\r\n",
         "standard input:3: a value of more than 64 MiB (a picture?)", 66 * MIB),
        ("vcard", b"BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;ENCODING=BASE64:\r\n", b"A" * 74 + b"\r\n",
         "standard input:3: a value of more than 64 MiB (a picture?)", 66 * MIB),
    ]

    def test_import_stops_reading_at_the_first_line_past_its_bound(self):
        before = base.database([base.KOVAC])
        for form, first, endless, message, most in self.CASES:
            with self.subTest(form, first=first, endless=endless[:4]):
                db = self.file("A.ktk", before)
                out, err = self.folder / "out", self.folder / "err"
                with open(out, "wb") as out_file, open(err, "wb") as err_file:
                    process = subprocess.Popen([base.KTK, "import", db, "--from", form, "-"],
                                               stdin=subprocess.PIPE, stdout=out_file, stderr=err_file)
                written = [0]

                def write_for_ever():
                    block = endless * (65536 // len(endless))
                    try:
                        written[0] += os.write(process.stdin.fileno(), first)
                        while True:
                            written[0] += os.write(process.stdin.fileno(), block)
                    except BrokenPipeError:
                        pass

                writer = threading.Thread(target=write_for_ever)
                writer.start()
                try:
                    process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
                    self.fail("still reading after 30 s: %s" % err.read_text(errors="replace"))
                finally:
                    writer.join()
                    process.stdin.close()
                out, err = out.read_text(), err.read_text()
                self.assert_fails((process.returncode, out, err), 2, message)
                self.assertLess(written[0], most)
                self.assertEqual(db.read_bytes(), before)

    def test_a_device_without_end_is_read_as_far_as_its_first_line(self):
        db = self.file("A.ktk", b"--1\r\n")
        for arguments in (["--from", "csv", "/dev/zero"], ["--from", "vcard", "--encoding", "UTF-16LE", "/dev/zero"]):
            with self.subTest(" ".join(arguments)):
                self.assert_fails(base.run("import", db, *arguments, timeout=30), 2,
                                  "/dev/zero:1: a line of more than 1 MiB")
                self.assertEqual(db.read_bytes(), b"--1\r\n")


# ---- Where an export goes ------------------------------------------------------------------------

def received(reading):
    """Everything that comes from a descriptor until its end (or its hang-up, for a terminal)."""
    data = b""
    while True:
        try:
            piece = os.read(reading, 65536)
        except OSError:
            break
        if not piece:
            break
        data += piece
    os.close(reading)
    return data


class Outputs(base.Folder):
    def setUp(self):
        super().setUp()
        self.db = self.file("A.ktk", base.database([base.KOVAC, base.NOVAKOVA]))
        reference = self.folder / "reference.csv"
        self.assertEqual(base.run("export", self.db, "--to", "csv", "-o", reference)[0], 0)
        self.expected = reference.read_bytes()

    def export(self, target, **options):
        result = subprocess.run([base.KTK, "export", self.db, "--to", "csv", "-o", str(target)],
                                capture_output="stdout" not in options, timeout=60, cwd=self.folder, **options)
        return result.returncode, result.stdout or b"", (result.stderr or b"").decode()

    # Each gives what reached the reader, and may check more.

    def to_dash(self):
        code, out, err = self.export("-")
        self.assertEqual((code, err), (0, ""))
        self.assertNotIn("-", self.entries())
        return out

    def to_descriptor_of_standard_output(self):
        code, out, err = self.export("/dev/fd/1")
        self.assertEqual((code, err), (0, ""))
        return out

    def to_a_link_of_ours_to_standard_output(self):
        # Never /dev/stdout itself: as root, a replace there would change it for the whole machine.
        link = self.folder / "stdout-link"
        os.symlink("/proc/self/fd/1", link)
        code, out, err = self.export(link)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(os.readlink(link), "/proc/self/fd/1")
        return out

    def to_a_pipe_as_the_shell_names_it(self):
        reading, writing = os.pipe()
        try:
            code, _, err = self.export("/dev/fd/%d" % writing, pass_fds=[writing])
        finally:
            os.close(writing)
        self.assertEqual((code, err), (0, ""))
        return received(reading)

    def to_a_socket(self):
        ours, theirs = socket.socketpair()
        with ours, theirs:
            code, _, err = self.export("/dev/fd/%d" % theirs.fileno(), pass_fds=[theirs.fileno()])
            theirs.close()
            self.assertEqual((code, err), (0, ""))
            return received(os.dup(ours.fileno()))

    def to_a_named_pipe(self):
        fifo = self.folder / "fifo"
        os.mkfifo(fifo)
        got = []
        reader = threading.Thread(target=lambda: got.append(received(os.open(fifo, os.O_RDONLY))), daemon=True)
        reader.start()
        code, _, err = self.export(fifo)
        if code != 0:  # the reader waits for a writer still
            os.close(os.open(fifo, os.O_WRONLY))
        reader.join(timeout=60)
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        return got[0]

    def to_a_file_held_open_for_appending(self):
        log = self.file("log.csv", b"before\r\n")
        inode = log.stat().st_ino
        with open(log, "ab") as held:
            code, _, err = self.export("/dev/fd/%d" % held.fileno(), pass_fds=[held.fileno()])
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(log.stat().st_ino, inode)
        data = log.read_bytes()
        self.assertTrue(data.startswith(b"before\r\n"), data[:20])
        return data[len(b"before\r\n"):]

    def to_a_link_to_a_plain_file(self):
        # Its target is replaced, as a plain file named is; the link stays.
        target = self.file("target.csv", b"old")
        os.symlink("target.csv", self.folder / "link.csv")
        code, _, err = self.export(self.folder / "link.csv")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue((self.folder / "link.csv").is_symlink())
        return target.read_bytes()

    def test_what_is_no_plain_file_is_written_straight_through(self):
        for case in (self.to_dash, self.to_descriptor_of_standard_output, self.to_a_link_of_ours_to_standard_output,
                     self.to_a_pipe_as_the_shell_names_it, self.to_a_socket, self.to_a_named_pipe,
                     self.to_a_file_held_open_for_appending, self.to_a_link_to_a_plain_file):
            with self.subTest(case.__name__):
                self.assertEqual(case(), self.expected)
                # Nothing was written beside it.
                self.assertEqual([e for e in self.entries() if e.endswith(".tmp")], [])
        code, _, err = self.export("/dev/null")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))

    def test_what_cannot_take_it_is_refused_and_left_as_it_was(self):
        other = self.file("other.txt", b"read only here")
        with open(other, "rb") as reading:
            self.assert_fails(self.export("/dev/fd/0", stdin=reading), 2, "/dev/fd/0: cannot be written: access denied")
        self.assertEqual(other.read_bytes(), b"read only here")
        self.assert_fails(base.run("export", self.db, "--to", "vdir", "-o", "-", cwd=self.folder), 2,
                          "--to vdir writes a folder: name it with -o FOLDER")
        self.assertNotIn("-", self.entries())

    def test_a_terminal_named_with_o_shows_control_characters(self):
        db = self.file("B.ktk", base.database([base.record_lines("A\x1b[2JB\x07")]))
        link = self.folder / "terminal-link"
        os.symlink("/proc/self/fd/1", link)
        master, slave = pty.openpty()
        process = subprocess.Popen([base.KTK, "export", db, "--to", "csv", "-o", link], stdout=slave,
                                   stderr=subprocess.PIPE)
        os.close(slave)
        shown = received(master)
        self.assertEqual(process.wait(timeout=60), 0, process.stderr.read())
        process.stderr.close()
        self.assertNotIn(b"\x1b", shown)
        self.assertIn("A←[2JB•", shown.decode())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ktk", required=True)
    options, rest = parser.parse_known_args()
    base.KTK = os.path.abspath(options.ktk)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
