#!/usr/bin/env python3
"""What ktk sync tells while it runs, by where its output goes: on a
terminal (a pty) one progress line for each long step, redrawn in place with
the rate and the time left and cleared before the summary, and the line of
each change only with --verbose; into a pipe every change's line and no
progress line; with --quiet nothing but what asks for attention.

Usage: test_sync_progress.py --ktk PATH [unittest arguments]
"""
import os
import re
import subprocess
import sys
import unittest

import dav_servers
import sync_fixture
from pty_harness import PtyProgram
from sync_fixture import SyncTest, database_bytes, database_records, main, record

CARDS = 120
RECORDS = 120


def card(i):
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:p%04d\r\nFN:Osoba Cislo%04d\r\nN:Cislo%04d;Osoba;;;\r\n"
            "TEL;TYPE=home:0905 %04d\r\nEND:VCARD\r\n" % (i, i, i, i))


RECORDS_HERE = [record("Zaznam", "Tu%04d" % i, "Mesto") for i in range(RECORDS)]
CLEAR = b"\r\x1b[K"
UPLOADING = re.compile(rb"\rktk sync: uploading (\d+) of %d( \([\d.]+ a second, [\d hmins]+ left\))?\x1b\[K" % RECORDS)
FETCHING = re.compile(rb"\rktk sync: fetching (\d+) of %d cards( \([\d.]+ a second, [\d hmins]+ left\))?\x1b\[K"
                      % CARDS)


class Progress(SyncTest, unittest.TestCase):
    server_class = dav_servers.Radicale

    def seeded_book(self, name):
        """A book of CARDS cards, put straight into Radicale's storage."""
        url = self.server.make_book(name)
        folder = self.server.storage / "collection-root" / self.server.user / name
        for i in range(CARDS):
            (folder / ("p%04d.vcf" % i)).write_text(card(i), newline="")
        return url

    def run_sync(self, book, options, on_terminal):
        """A first sync of RECORDS records with a book of CARDS cards: its
        exit code and all it wrote, both streams together."""
        self.database.write_bytes(database_bytes(RECORDS_HERE))
        self.state_file.unlink(missing_ok=True)
        command = [sync_fixture.KTK, "sync", str(self.database), "--url", book, "--user", self.server.user, *options]
        env = {"HOME": str(self.folder), "KTK_PASSWORD": self.server.password}
        if on_terminal:
            with PtyProgram(command, env=env, controlling=False) as program:
                return program.wait(timeout=300), program.output()
        result = subprocess.run(command, capture_output=True, timeout=300, env=dict(os.environ, **env))
        return result.returncode, result.stdout + result.stderr

    def test_what_is_told_on_a_terminal_into_a_pipe_and_with_quiet(self):
        # (the options, on a terminal, with the progress lines, with each change's line, with the summary)
        cases = [
            ([], True, True, False, True),
            (["--verbose"], True, True, True, True),
            (["-v"], False, False, True, True),
            ([], False, False, True, True),
            (["--quiet"], False, False, False, False),
            (["-q"], True, False, False, False),
        ]
        for number, (options, on_terminal, progress, changes, summary) in enumerate(cases):
            with self.subTest(options=options, on_terminal=on_terminal):
                code, shown = self.run_sync(self.seeded_book("kniha%d" % number), options, on_terminal)
                self.assertEqual(code, 0, shown[-2000:])
                self.assertEqual(len(database_records(self.database.read_bytes())), RECORDS + CARDS)
                uploading = [int(m.group(1)) for m in UPLOADING.finditer(shown)]
                fetching = [int(m.group(1)) for m in FETCHING.finditer(shown)]
                self.assertEqual((uploading != [], fetching != []), (progress, progress), shown[-600:])
                if progress:
                    # From none to all, drawn again at every hundredth (a
                    # batch of cards at a time); the rate and the time left
                    # once something is through.
                    self.assertEqual(uploading, sorted(set(uploading)), shown[-600:])
                    self.assertEqual((uploading[0], uploading[-1]), (0, RECORDS))
                    self.assertEqual(sorted({done * 100 // RECORDS for done in uploading}), list(range(101)))
                    self.assertEqual(fetching, [0, 100, CARDS], shown[-600:])
                    rates = [m.group(2) is not None for m in UPLOADING.finditer(shown)]
                    self.assertEqual(rates, [False] + [True] * (len(rates) - 1))
                    # Cleared before the summary, which has its line to itself.
                    summary_at = shown.index(b": %d uploaded, %d new here" % (RECORDS, CARDS))
                    self.assertEqual(shown.rfind(CLEAR, 0, summary_at), shown.rfind(b"\x1b[K", 0, summary_at) - 1)
                    self.assertLess(shown.rfind(b"\rktk sync: uploading", 0, summary_at),
                                    shown.rfind(CLEAR, 0, summary_at))
                else:
                    self.assertNotIn(b"\x1b", shown)
                    self.assertNotIn(b"\r", shown.replace(b"\r\n", b""))
                told = [m.start() for m in re.finditer(rb"(uploaded|new here): ", shown)]
                self.assertEqual(len(told), (RECORDS + CARDS) if changes else 0, shown[-600:])
                # A change's line never shares a line with the progress line.
                for at in told:
                    self.assertTrue(at == 0 or shown[at - 1:at] == b"\n" or shown[at - 4:at] == CLEAR,
                                    shown[max(at - 80, 0):at + 20])
                self.assertEqual(b"%d uploaded, %d new here" % (RECORDS, CARDS) in shown, summary, shown[-600:])
                if not summary:
                    self.assertEqual(shown, b"")


if __name__ == "__main__":
    main(sys.argv)
