#!/usr/bin/env python3
"""ktk sync's progress line: on a terminal, for a book of more than a few
hundred cards, a line redrawn in place while the cards are fetched and
cleared at the end; into a pipe or a file, none at all.

Usage: test_sync_progress.py --ktk PATH [unittest arguments]
"""
import os
import subprocess
import sys
import unittest

import dav_servers
import sync_fixture
from pty_harness import PtyProgram
from sync_fixture import SyncTest, database_records, main

CARDS = 400


def card(i):
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:p%04d\r\nFN:Osoba Cislo%04d\r\nN:Cislo%04d;Osoba;;;\r\n"
            "TEL;TYPE=home:0905 %04d\r\nEND:VCARD\r\n" % (i, i, i, i))


class Progress(SyncTest, unittest.TestCase):
    server_class = dav_servers.Radicale

    def seed(self):
        """The book holds CARDS cards, put straight into Radicale's storage."""
        folder = self.server.storage / "collection-root" / self.server.user / self.url.rstrip("/").rsplit("/", 1)[1]
        for i in range(CARDS):
            (folder / ("p%04d.vcf" % i)).write_text(card(i), newline="")

    def command(self):
        return [sync_fixture.KTK, "sync", str(self.database), "--url", self.url, "--user", self.server.user]

    def test_a_terminal_sees_the_progress_line_and_a_pipe_does_not(self):
        self.seed()
        env = {"HOME": str(self.folder), "KTK_PASSWORD": self.server.password}
        for on_terminal in (True, False):
            with self.subTest(on_terminal=on_terminal):
                self.database.write_bytes(b"--1\r\n")
                if self.state_file.exists():
                    os.remove(self.state_file)
                if on_terminal:
                    with PtyProgram(self.command(), env=env, controlling=False) as program:
                        code = program.wait(timeout=300)
                        shown = program.output()
                else:
                    result = subprocess.run(self.command(), capture_output=True, timeout=300,
                                            env=dict(os.environ, **env))
                    code, shown = result.returncode, result.stdout + result.stderr
                self.assertEqual(code, 0, shown[-2000:])
                self.assertEqual(len(database_records(self.database.read_bytes())), CARDS)
                progress = [b"\rktk sync: fetching cards: %d of %d" % (done, CARDS) for done in (0, 100, 200, 300)]
                if on_terminal:
                    for line in progress:
                        self.assertTrue(line in shown, (line, shown[-300:]))
                    # Cleared before the summary, which is left alone on its line.
                    end = shown.rindex(progress[-1])
                    self.assertLess(end, shown.index(b"\r\x1b[K", end), shown[-300:])
                    self.assertLess(shown.rindex(b"\r\x1b[K"), shown.index(b": %d new here" % CARDS))
                else:
                    for unwanted in (b"fetching cards", b"\x1b"):
                        self.assertFalse(unwanted in shown, (unwanted, shown[-300:]))
                    self.assertFalse(b"\r" in shown.replace(b"\r\n", b""), shown[-300:])


if __name__ == "__main__":
    main(sys.argv)
