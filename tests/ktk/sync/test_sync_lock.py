#!/usr/bin/env python3
"""Two runs of ktk sync on one database at once, against a real Radicale: the
second waits for the first's lock (held from its first request to its last
write) instead of uploading every new record a second time, and gives up
after as long a wait as for the database's lock, saying why. The first run
is held at its first PUT by a proxy until the second is seen waiting.

Usage: test_sync_lock.py --ktk PATH [unittest arguments]
"""
import sys
import unittest

import dav_servers
import sync_fixture
from sync_fixture import Proxy, SyncTest, record
from test_sync_faults import server_cards


class TwoSyncs(SyncTest, unittest.TestCase):
    server_class = dav_servers.Radicale

    def setUp(self):
        super().setUp()
        self.proxy = Proxy(self.server.port)
        self.addCleanup(self.proxy.close)
        self.url = self.proxy.url + self.book[len(self.server.url):]

    def first_sync_arguments(self):
        return [] if self.state_file.exists() else ["--url", self.url, "--user", self.server.user]

    def run_two_at_once(self, second_ends_first=False):
        """Sync runs twice, the second started while the first waits at its
        first PUT; gives each one's exit code and output."""
        arguments = ["sync", self.database, *self.first_sync_arguments()]
        second = {}

        def second_at_first_put(method, path, headers):
            if method == "PUT" and not second:
                second["process"] = self.start_ktk(*arguments)
                if second_ends_first:
                    second["output"] = second["process"].communicate(timeout=120)[0]
                else:
                    sync_fixture.wait_until_waiting_for_the_sync(second["process"], self.database)
            return True
        self.proxy.before = second_at_first_put
        first = self.start_ktk(*arguments)
        first_output = first.communicate(timeout=300)[0]
        self.assertIn("process", second, "the first sync sent no PUT:\n" + first_output)
        if "output" not in second:
            second["output"] = second["process"].communicate(timeout=120)[0]
        self.proxy.before = lambda *args: True
        return (first.returncode, first_output), (second["process"].returncode, second["output"])

    def assert_each_once(self, people):
        cards = server_cards(self.server, self.book)
        self.assertEqual(len(cards), len(people), sorted(cards))
        self.assertEqual(self.records(), people)
        out, _ = self.sync()
        self.assertIn("in step, nothing to do", out)

    def test_two_syncs_at_once_double_nothing_first_and_later(self):
        people = []
        # A first sync of a new database into an empty book, then one with
        # the state there and new records here.
        for new in ([record("Osoba", "Cislo%02d" % i, "Mesto", notes="id-%02d" % i) for i in range(30)],
                    [record("Nova", "Osoba%02d" % i, "Tu", notes="new-%02d" % i) for i in range(5)]):
            people += new
            self.write_records(people)
            (code, out), (second_code, second_out) = self.run_two_at_once()
            self.assertEqual((code, second_code), (0, 0), out + second_out)
            self.assertIn("%d uploaded" % len(new), out)
            self.assertIn("in step, nothing to do", second_out)
            self.assert_each_once(people)
        self.assert_phone_holds_the_records()

    def test_a_second_sync_gives_up_after_the_wait_and_changes_nothing(self):
        people = [record("Osoba", "Cislo%02d" % i, "Mesto", notes="id-%02d" % i) for i in range(3)]
        self.write_records(people)
        (code, out), (second_code, second_out) = self.run_two_at_once(second_ends_first=True)
        self.assertEqual(second_code, 2, second_out)
        self.assertIn("another ktk is syncing it, or editing or deleting its records; waited 10 s, nothing "
                      "changed; try again when it is done", second_out)
        self.assertEqual(code, 0, out)
        self.assertIn("3 uploaded", out)
        self.assert_each_once(people)


if __name__ == "__main__":
    sync_fixture.main(sys.argv)
