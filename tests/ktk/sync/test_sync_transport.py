#!/usr/bin/env python3
"""How ktk sync reaches a server: HTTPS with a CA the system does not know
(refused, then trusted with --ca-file), plain http to another host than
this machine (refused without --insecure-http), and a server that answers a
PUT without an ETag (ktk asks for it, and the next run has nothing to do).

Usage: test_sync_transport.py --ktk PATH [unittest arguments]
"""
import base64
import os
import sys
import unittest
import urllib.request
import xml.etree.ElementTree as ElementTree

import dav_servers
from sync_fixture import Proxy, SyncTest, main, record, state_cards, state_hash

PEOPLE = [
    record("Ján", "Kováč", "Žilina", "0905 111 222"),
    record("Eva", "Kráľová", "Nitra", "037 111"),
    record("Peter", "Horváth", "Trnava", "033 222"),
]


def settings_lines(test, key):
    """The fields of the settings file's lines that begin with `key`."""
    lines = test.settings_file.read_bytes().decode().split("\r\n")
    return [line.split("\t")[1:] for line in lines if line.split("\t")[0] == key]


class TlsSync(SyncTest, unittest.TestCase):
    server_class = dav_servers.RadicaleTls

    def first_sync(self, *more):
        return self.ktk("sync", self.database, "--url", self.url, "--user", self.server.user, *more)

    def test_a_server_whose_ca_the_system_does_not_know_is_refused_until_its_ca_file_is_given(self):
        self.write_records(PEOPLE)
        before = self.database.read_bytes()
        refusals = [
            ((), "certificate"),
            (("--ca-file", self.folder / "nowhere.pem"), "nowhere.pem: cannot be read"),
            # A PEM file that holds no CA of this server's.
            (("--ca-file", self.server.folder / "server.key"), ""),
        ]
        for more, told in refusals:
            code, out, err = self.first_sync(*more)
            self.assertEqual(code, 2, (more, out, err))
            self.assertIn(told, err, more)
            self.assertEqual(self.database.read_bytes(), before)
            self.assertFalse(self.state_file.exists(), more)
            self.assertFalse(self.settings_file.exists(), more)

        code, out, err = self.first_sync("--ca-file", os.path.relpath(self.server.ca, self.folder))
        self.assertEqual(code, 0, out + err)
        self.assertEqual(out.count("uploaded: "), len(PEOPLE), out)
        # Remembered as an absolute path: a later run from elsewhere, without
        # --ca-file, finds the server's cards as they were uploaded.
        self.assertEqual(settings_lines(self, "ca-file"), [[str(self.server.ca)]])
        code, out, err = self.ktk("sync", self.database.resolve())
        self.assertEqual((code, err), (0, ""), out)
        self.assertIn("in step, nothing to do", out)


class PlainHttpElsewhere(SyncTest, unittest.TestCase):
    server_class = dav_servers.Radicale

    def test_plain_http_to_another_host_needs_insecure_http(self):
        # 127.0.0.2 is this machine too, but ktk takes only localhost,
        # 127.0.0.1 and ::1 for it: to ktk it is another host.
        proxy = Proxy(self.server.port, host="127.0.0.2")
        self.addCleanup(proxy.close)
        url = proxy.url + self.url[len(self.server.url):]
        self.write_records(PEOPLE)
        before = self.database.read_bytes()
        code, out, err = self.ktk("sync", self.database, "--url", url, "--user", self.server.user)
        self.assertEqual(code, 2, out + err)
        self.assertIn("plain http would show the password", err)
        self.assertEqual(proxy.seen, [])
        self.assertEqual(self.database.read_bytes(), before)
        code, out, err = self.ktk("sync", self.database, "--url", url, "--user", self.server.user,
                                  "--insecure-http")
        self.assertEqual(code, 0, out + err)
        self.assertEqual(out.count("uploaded: "), len(PEOPLE), out)
        self.assert_phone_holds_the_records()


class NoEtagOnPut(SyncTest, unittest.TestCase):
    server_class = dav_servers.Radicale

    def server_etags(self):
        """{href: ETag} of the book's cards, asked of the server itself."""
        credentials = base64.b64encode(("%s:%s" % (self.server.user, self.server.password)).encode()).decode()
        request = urllib.request.Request(
            self.book, method="PROPFIND", data=b'<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop>'
                                               b'<d:getetag/></d:prop></d:propfind>',
            headers={"Depth": "1", "Content-Type": "application/xml", "Authorization": "Basic " + credentials})
        with urllib.request.urlopen(request, timeout=60) as answer:
            tree = ElementTree.fromstring(answer.read())
        etags = {}
        for response in tree.iter("{DAV:}response"):
            href, etag = response.find("{DAV:}href").text, response.find(".//{DAV:}getetag")
            if not href.endswith("/") and etag is not None and etag.text:  # a card, not the book
                etags[href] = etag.text
        return etags

    def test_a_put_answered_without_an_etag_is_followed_by_asking_for_it(self):
        # A PUT answered with no ETag, or a weak one (which says nothing
        # about the bytes stored, and which If-Match never matches).
        def left_out(method, headers):
            return [(name, value) for name, value in headers if method != "PUT" or name.lower() != "etag"]

        def weakened(method, headers):
            return [(name, "W/" + value if method == "PUT" and name.lower() == "etag" else value)
                    for name, value in headers]
        proxy = Proxy(self.server.port)
        self.addCleanup(proxy.close)
        for number, answer in enumerate([left_out, weakened]):
            proxy.after = answer
            book = self.server.make_book("b%d%s" % (number, self.book.rstrip("/").rsplit("/", 1)[-1]))
            self.url = proxy.url + book[len(self.server.url):]
            self.database = self.folder / ("B%d.ktk" % number)
            self.state_file = self.folder / ("B%d.ktk.sync" % number)
            self.settings_file = self.folder / ("B%d.ktk.sync-settings" % number)
            self.book = book
            self.phone = dav_servers.Phone(self.folder / ("phone%d" % number), self.server, book)
            self.write_records(PEOPLE)
            moved = [record("Ján", "Kováč", "Senec", "0905 111 222")] + PEOPLE[1:]
            steps = [("uploaded: ", PEOPLE), ("updated there: ", moved)]
            for told, records in steps:
                self.write_records(records)
                out, _ = self.sync()
                self.assertEqual(out.count(told), 1 if told.startswith("updated") else len(PEOPLE),
                                 answer.__name__ + "\n" + out)
                # Each card's ETag in the state is the one the server gives it.
                self.assertEqual(sorted(card["etag"] for card in state_cards(self.state_file)),
                                 sorted(state_hash(etag.encode()) for etag in self.server_etags().values()),
                                 answer.__name__)
                seen = len(proxy.seen)
                out, _ = self.sync()
                self.assertIn("in step, nothing to do", out)
                self.assertEqual([method for method, _ in proxy.seen[seen:]], ["REPORT"], answer.__name__)
            self.assert_phone_holds_the_records()

if __name__ == "__main__":
    main(sys.argv)
