#!/usr/bin/env python3
"""ktk sync against a server that misbehaves (misbehaving_dav.py): a
password in the URL, redirects to another origin, hrefs listed twice, to
another host or outside the book, a card under two hrefs, listings and
answers beyond every bound, a server that trickles, a 412 on a new card, a
run that stops, and the faults that real servers' bugs give (broken XML,
XXE, billion laughs, a 100 MB card, 500 on PUT, ETags new at every request,
a connection closed mid-answer, 401 for another realm).

Each row of the table runs ktk sync once against a server set up for it and
checks: the exit code and what ktk said; where nothing should change, the
database and its state byte for byte; that no request with credentials went
to another origin and none to a path outside the book; and ktk's peak
memory.

Usage: test_sync_trust.py --ktk PATH [unittest arguments]
"""
import collections
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

import misbehaving_dav
from misbehaving_dav import BOOK
from misbehaviours import *  # noqa: F401,F403 (the rows' steps)
from sync_fixture import database_bytes, database_records

KTK = None
PEAK_MEMORY = None  # a launcher that tells a command's own peak memory
# What ktk sync may take at most, whatever the server sends (a run of a few
# cards takes some 16 MiB).
PEAK_KIB = 64 * 1024
SECONDS = 120  # the bound of every ktk run; each row takes a second or two

Row = collections.namedtuple("Row", "name prepare args code said unchanged check", defaults=((), 0, (), True, None))


class Trust(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="ktk-trust-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.server = misbehaving_dav.MisbehavingServer()
        self.addCleanup(self.server.close)
        self.url = self.server.listen()
        self.origin = self.url.rstrip("/")
        self.other = self.server.listen()  # another port of the same host
        self.other_host = self.server.listen("127.0.0.2")
        self.book = self.url + BOOK[1:]
        self.database = self.folder / "A.ktk"
        self.state = self.folder / "A.ktk.sync"
        self.settings = self.folder / "A.ktk.sync-settings"
        self.database.write_bytes(database_bytes([]))
        self.env = dict(os.environ, HOME=str(self.folder), KTK_PASSWORD=misbehaving_dav.PASSWORD)
        self.env.pop("TMPDIR", None)

    # ---- ktk ----

    def ktk(self, *args, env=None, watch=None):
        """ktk's exit code, output, error output and peak memory (KiB);
        `watch(launcher_pid)` is called once it runs."""
        process = subprocess.Popen([PEAK_MEMORY, KTK, *map(str, args)], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=env or self.env, cwd=self.folder)
        if watch:
            watch(process.pid)
        try:
            out, err = process.communicate(timeout=SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            raise AssertionError("ktk did not end within %d s:\n%s%s" % (SECONDS, out.decode(), err.decode()))
        err = err.decode()
        lines = err.rstrip("\n").split("\n")
        return process.returncode, out.decode(), "\n".join(lines[:-1]) + ("\n" if lines[:-1] else ""), int(lines[-1])

    def sync(self, *args, expect=0, **more):
        first = [] if self.state.exists() else ["--url", self.book, "--user", misbehaving_dav.USER]
        code, out, err, _ = self.ktk("sync", self.database, *first, *args, **more)
        self.assertEqual(code, expect, out + err)
        return out, err

    def records(self):
        return database_records(self.database.read_bytes())

    # ---- The table ----

    def pairing(self):
        """The state's lines but those telling how the last run ended (what
        it left waiting is the run's to tell)."""
        if not self.state.exists():
            return None
        return [line for line in self.state.read_bytes().split(b"\r\n")
                if not line.startswith((b"last-run\t", b"waiting\t", b"waiting-more\t"))]

    def run_row(self, row):
        if row.prepare:
            row.prepare(self)
        before = (self.database.read_bytes(), self.pairing())
        seen = len(self.server.requests)
        args = row.args(self) if callable(row.args) else row.args
        if not self.state.exists() and "--url" not in args:
            args = ["--url", self.book, "--user", misbehaving_dav.USER, *args]
        started = time.monotonic()
        code, out, err, peak = self.ktk("sync", self.database, *args)
        told = out + err
        self.assertEqual(code, row.code, told)
        for words in row.said:
            self.assertIn(words(self) if callable(words) else words, told)
        self.assertLess(time.monotonic() - started, 60, told)
        if row.unchanged:
            after = (self.database.read_bytes(), self.pairing())
            self.assertEqual(after, before, "the database or its state changed:\n" + told)
        if code == 2 and out:
            # The last line names what stopped the run, never "in step".
            last = out.splitlines()[-1]
            self.assertRegex(last, r"^ktk sync: [^:]*: stopped", told)
            errors = [line for line in err.splitlines() if line.startswith("ktk: ") and " warning: " not in line]
            self.assertIn(errors[0].split(": ", 2)[2], last, told)
        self.assert_kept_to_the_book(self.server.requests[seen:])
        self.assertLess(peak, PEAK_KIB, "peak memory")
        if row.check:
            row.check(self, out, err)

    def assert_kept_to_the_book(self, requests):
        """No credentials to any origin but the book's, and nothing but the
        search for the book outside it."""
        for origin, method, path, authorization in requests:
            if origin != self.origin:
                self.assertIsNone(authorization, "credentials sent to %s: %s %s" % (origin, method, path))
            plain = urllib.parse.unquote(urllib.parse.urlsplit(path).path)
            name = plain[len(BOOK):]
            inside = plain.startswith(BOOK) and "/" not in name and name not in (".", "..")
            looking = method == "PROPFIND" and plain in ("/", "/.well-known/carddav", "/dav/")
            self.assertTrue(inside or looking, "a request outside the book: %s %s%s" % (method, origin, path))



ROWS = [
    Row("a password in the URL is refused, nothing stored or sent",
        lambda t: t.database.write_bytes(database_bytes(PEOPLE)),
        lambda t: ["--url", t.book.replace("http://", "http://anna:SECRET@")], 2,
        ["holds a password", "--password-file"], check=no_password_anywhere),
    Row("a password in a URL that is no http URL is not shown either",
        lambda t: t.database.write_bytes(database_bytes(PEOPLE)),
        lambda t: ["--url", t.book.replace("http://", "ftp://anna:SECRET@")], 2,
        ["no http or https URL"], check=no_password_anywhere),
    Row("a user name in the URL is the user, stored without it",
        lambda t: t.database.write_bytes(database_bytes(PEOPLE)),
        lambda t: ["--url", t.book.replace("http://", "http://anna@")], 0, ["3 uploaded"], False, user_from_url),
    Row("a password that an older state holds is dropped, never sent", state_from_an_older_version, [], 0,
        ["1 uploaded"], False, old_password_dropped),
    Row("a PUT redirected to another port is refused", redirected_put, [], 2,
        [lambda t: "another server than " + t.origin, "stopped"], check=nothing_to_other_origins),
    Row("a listing redirected to another port is refused", redirected_listing, [], 2,
        ["another server", "stopped before anything was changed"], check=nothing_to_other_origins),
    Row("discovery follows to another port without the password", redirected_discovery,
        lambda t: ["--url", t.url, "--user", "anna"], 2, [lambda t: "--url " + t.other + "dav/", "(401)"]),
    Row("an href listed twice is one card", listed_twice, [], 0, ["3 new here"], False, three_records_once),
    Row("an href on another host is skipped, named once, never written", listed_elsewhere, [], 3,
        ["2 new here", "outside the address book"], False,
        outside_named_once(lambda t: [t.other_host + "book/card0.vcf"])),
    Row("hrefs outside the book are skipped, named once, never written", listed_outside, [], 3,
        ["3 new here", "7 hrefs", "and 2 more"], False,
        outside_named_once(lambda t: [t.url + "evil/card0.vcf", t.url + "evil/card1.vcf"])),
    Row("a card under two hrefs is appended once", one_card_twice, [], 3,
        ["1 new here", "the same card (UID and values) as /book/card0.vcf"], False, copy_left_alone),
    Row("a listing of more hrefs than a book holds is not read further", streamed_listing(many_hrefs), [], 2,
        ["more than 70000"]),
    Row("a listing larger than its bound is not read further", streamed_listing(one_large_response), [], 2,
        ["larger than 64 MiB"]),
    Row("a server that trickles is given up after --timeout", trickled, ["--timeout", "2"], 2,
        ["within 2 s", "--timeout"]),
    Row("a multiget cut off mid-answer stops the run, and says so", cut_multiget, [], 2,
        ["transfer closed", "stopped before anything was changed"]),
    Row("500 on every multiget stops the run, and says so",
        lambda t: (cards_of_people(t.server), setattr(t.server, "hook", answering("REPORT", 500, t, b"multiget"))),
        [], 2, ["answered 500", "stopped before anything was changed"]),
    Row("a read-only database stops the run after the server's part, and says so", read_only_database, [], 2,
        ["; nothing done; not done: 3 new to append here; the next sync goes on from here"]),
    Row("a new card's PUT answered 412, its card stored: paired", stored_then_412(lambda text: text), [], 0,
        ["2 paired"], False, paired_and_in_step),
    Row("a new card's PUT answered 412, its card edited there: merged",
        stored_then_412(lambda text: text.replace("END:VCARD", "NOTE:zmena\r\nEND:VCARD")), [], 0,
        ["updated here"], False, merged_from_there),
    Row("a new card's PUT answered 412, another card there: uploaded elsewhere", stored_then_412(another_card), [], 0,
        ["2 uploaded"], False, uploaded_elsewhere),
    Row("a document type is refused, naming the URL", listing_text(XXE), [], 2,
        [lambda t: t.book + ": the server's answer is no valid multistatus"]),
    Row("billion laughs are refused", listing_text(LAUGHS), [], 2, ["no valid multistatus"]),
    Row("broken XML is refused", listing_text(b"<d:multistatus xmlns:d='DAV:'><d:response>"), [], 2,
        ["no valid multistatus"]),
    Row("a 100 MB card is skipped", large_card, [], 3, ["2 new here", "larger than ktk takes"], False),
    Row("a card a multiget leaves out changes nothing here", multiget_leaving_one_out, [], 3,
        ["skipped: record 2, EVA KRáľOVá: the card went from the server during the sync"]),
    Row("500 on PUT skips the card", refused_put, [], 3, ["the server refused it", "1 skipped"], False),
    Row("ETags new at every request change nothing", new_etags_always, [], 0, ["in step, nothing to do"], False,
        lambda t, out, err: t.assertEqual(len(t.records()), 3)),
    Row("401 for another realm is a refused password",
        lambda t: setattr(t.server, "realm", "other") or setattr(t.server, "authorised", lambda r: False), [], 2,
        ["refused the user name or password"]),
    Row("the scratch files lie in TMPDIR", None, [], 0, [], False, scratch_in(in_tmpdir)),
    Row("without TMPDIR, the scratch files lie beside the database", None, [], 0, [], False,
        scratch_in(beside_the_database)),
]


def add_rows():
    for number, row in enumerate(ROWS):
        name = "test_%02d_" % number + "".join(c if c.isalnum() else "_" for c in row.name.lower())
        setattr(Trust, name, lambda self, row=row: self.run_row(row))


add_rows()


def main(argv):
    import argparse
    global KTK, PEAK_MEMORY
    parser = argparse.ArgumentParser()
    parser.add_argument("--ktk", required=True)
    parser.add_argument("--peak-memory", required=True)
    options, rest = parser.parse_known_args(argv[1:])
    KTK = os.path.abspath(options.ktk)
    PEAK_MEMORY = os.path.abspath(options.peak_memory)
    unittest.main(argv=[argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main(sys.argv)
