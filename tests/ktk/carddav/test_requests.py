#!/usr/bin/env python3
"""ktk's CardDAV requests against real servers: Radicale (with htpasswd
authentication) and Xandikos (whose home set lies apart from its principal
and whose XML uses other prefixes), each started here on a free port of
127.0.0.1 with its storage in a temporary folder. The requests run one by
one through dav_probe.

Usage: test_requests.py --probe PATH [unittest arguments]
"""
import argparse
import http.client
import http.server
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
import uuid

import dav_servers

PROBE = None


def card(uid, name, extra=""):
    surname, first = name.split(" ", 1)[1], name.split(" ", 1)[0]
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s\r\nN:%s;%s;;;\r\n%sEND:VCARD\r\n"
            % (uid, name, surname, first, extra))


class Redirector:
    """A plain HTTP server on 127.0.0.1 that answers every request with a
    redirect to `target` + the path asked for, and notes whether the request
    carried a password."""

    def __init__(self, target, status=307):
        self.target = target
        self.authorised = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self):
                outer.authorised.append("Authorization" in self.headers)
                length = int(self.headers.get("Content-Length", 0))
                self.rfile.read(length)
                self.send_response(status)
                self.send_header("Location", outer.target + self.path.lstrip("/"))
                self.send_header("Content-Length", "0")
                self.end_headers()

            do_PROPFIND = do_REPORT = do_GET = do_PUT = answer

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=10)


class MovedBook:
    """A plain HTTP proxy on 127.0.0.1 in front of a server that answers a
    request for /moved/PATH with a redirect to /PATH on itself (the same
    origin), and forwards every other request to the server."""

    def __init__(self, server_port, status):
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def answer(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                if self.path.startswith("/moved/"):
                    self.send_response(status)
                    self.send_header("Location", self.path[len("/moved"):])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
                connection = http.client.HTTPConnection("127.0.0.1", server_port, timeout=60)
                connection.request(self.command, self.path, body=body, headers=headers)
                reply = connection.getresponse()
                data = reply.read()
                connection.close()
                self.send_response(reply.status)
                for name, value in reply.getheaders():
                    if name.lower() not in ("transfer-encoding", "connection", "content-length", "server", "date"):
                        self.send_header(name, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_PROPFIND = do_REPORT = do_GET = do_PUT = answer

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    __enter__ = Redirector.__enter__
    __exit__ = Redirector.__exit__


class ServerCase:
    """The same requests against each server; a subclass names the server."""
    server_class = None

    @classmethod
    def setUpClass(cls):
        cls.temporary = tempfile.TemporaryDirectory(prefix="ktk-dav-")
        cls.folder = cls.temporary.name
        cls.server = cls.server_class(os.path.join(cls.folder, "server")).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.temporary.cleanup()

    def probe(self, *args, password=None, user=None, expect_ok=True):
        server = self.server
        options = []
        if server.authenticates:
            options += ["--user", user or server.user]
        env = dict(os.environ, HOME=self.folder)
        env.pop("KTK_PASSWORD", None)
        if server.authenticates and password != "":
            env["KTK_PASSWORD"] = password if password is not None else server.password
        result = subprocess.run([PROBE, *options, *args], capture_output=True, text=True, timeout=120, env=env)
        self.assertTrue(result.stdout, result.stderr)
        answer = json.loads(result.stdout)
        if expect_ok:
            self.assertEqual(result.returncode, 0, "%s\n%s" % (answer, server.log_text()[-3000:]))
        return answer

    def new_book(self, name=None):
        book = "b" + uuid.uuid4().hex[:8]
        return self.server.make_book(("contacts/" if self.server_class is dav_servers.Xandikos else "") + book, name)

    def put(self, book, uid, name, etag=None, extra=""):
        path = os.path.join(self.folder, uid + ".vcf")
        with open(path, "w", newline="") as out:
            out.write(card(uid, name, extra))
        return self.probe("put", book, uid + ".vcf", path, *([etag] if etag else []))

    def listing(self, book):
        return {c["href"].rsplit("/", 1)[-1]: c["etag"] for c in self.probe("list", book)["cards"]}

    # ---- Listing, changes and fetching -------------------------------------------------

    def test_listing_gives_every_card_with_the_etag_its_put_gave(self):
        book = self.new_book()
        etags = {uid + ".vcf": self.put(book, uid, "Jan Novak%d" % i)["etag"]
                 for i, uid in enumerate(["a1", "b2", "c3"])}
        self.assertEqual(self.listing(book), etags)
        self.assertTrue(all(etag.startswith('"') for etag in etags.values()), etags)

    def test_changes_since_a_token_are_exactly_what_changed(self):
        book = self.new_book()
        kept = self.put(book, "kept", "Eva Kralova")["etag"]
        changed = self.put(book, "changed", "Jan Novak")["etag"]
        gone = self.put(book, "gone", "Peter Horvath")["etag"]
        first = self.probe("changes", book, "")
        self.assertEqual(len(first["cards"]), 3)
        self.assertEqual(first["removed"], [])
        self.assertTrue(first["token"])

        again = self.probe("changes", book, first["token"])
        self.assertEqual((again["cards"], again["removed"]), ([], []))

        new_etag = self.put(book, "changed", "Jan Novak Jr", etag=changed)["etag"]
        self.put(book, "added", "Maria Biela")
        self.assertEqual(self.probe("delete", book, "gone.vcf", gone)["outcome"], "done")
        since = self.probe("changes", book, first["token"])
        self.assertEqual(sorted(c["href"].rsplit("/", 1)[-1] for c in since["cards"]), ["added.vcf", "changed.vcf"])
        self.assertIn(new_etag, [c["etag"] for c in since["cards"]])
        self.assertEqual([h.rsplit("/", 1)[-1] for h in since["removed"]], ["gone.vcf"])
        self.assertNotEqual(since["token"], first["token"])
        self.assertNotIn(kept, [c["etag"] for c in since["cards"]])

    def test_a_token_the_server_does_not_know_is_refused(self):
        book = self.new_book()
        answer = self.probe("changes", book, "http://example.invalid/ns/sync/0", expect_ok=False)
        self.assertEqual(answer["result"], 5, answer)

    def test_fetch_in_batches_gives_every_card_and_names_the_missing(self):
        book = self.new_book()
        for i in range(150):
            self.put(book, "c%03d" % i, "Jan Novak%03d" % i)
        hrefs = ["c%03d.vcf" % i for i in range(150)] + ["nikto.vcf"]
        answer = self.probe("fetch", book, *hrefs)
        self.assertEqual(answer["requests"], 2)
        cards = {c["href"].rsplit("/", 1)[-1]: c for c in answer["cards"]}
        self.assertEqual(len(cards), 151)
        self.assertTrue(cards["nikto.vcf"]["missing"])
        self.assertIn("FN:Jan Novak042", cards["c042.vcf"]["text"])
        self.assertEqual(cards["c042.vcf"]["etag"], self.listing(book)["c042.vcf"])

    # ---- Writes that hold only on the version they were meant for ----------------------

    def test_put_and_delete_hold_only_on_their_version(self):
        book = self.new_book()
        first = self.put(book, "p1", "Jan Novak")
        self.assertEqual(first["outcome"], "done")
        # A second card at the same href without an ETag: refused, the first stays.
        self.assertEqual(self.put(book, "p1", "Ina Ina")["outcome"], "precondition failed")
        updated = self.put(book, "p1", "Jan Novy", etag=first["etag"])
        self.assertEqual(updated["outcome"], "done")
        self.assertNotEqual(updated["etag"], first["etag"])
        # The old ETag no longer holds, for a PUT or a DELETE.
        self.assertEqual(self.put(book, "p1", "Ina Ina", etag=first["etag"])["outcome"], "precondition failed")
        self.assertEqual(self.probe("delete", book, "p1.vcf", first["etag"])["outcome"], "precondition failed")
        text = self.probe("fetch", book, "p1.vcf")["cards"][0]["text"]
        self.assertIn("FN:Jan Novy", text)
        self.assertEqual(self.probe("etag", book, "p1.vcf")["etag"], updated["etag"])
        self.assertEqual(self.probe("delete", book, "p1.vcf", updated["etag"])["outcome"], "done")
        self.assertEqual(self.listing(book), {})
        self.assertEqual(self.probe("etag", book, "p1.vcf")["etag"], "")


class DiscoveryCase:
    """Discovery on a server of its own, whose books this case makes."""
    server_class = None

    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="ktk-discovery-")
        self.folder = self.temporary.name
        self.server = self.server_class(os.path.join(self.folder, "server")).start()

    def tearDown(self):
        self.server.stop()
        self.temporary.cleanup()

    probe = ServerCase.probe

    def test_discovery_finds_the_books_from_the_host_and_from_a_path(self):
        first = self.server.make_book(*self.first_book)
        for url in (self.server.url, self.server.url + self.server.user + "/"):
            answer = self.probe("discover", url)
            self.assertEqual(answer["chosen"], first, answer)
        # A second book: both listed, none taken without a choice.
        second = self.server.make_book(*self.second_book)
        answer = self.probe("discover", self.server.url)
        self.assertEqual(sorted(b["url"] for b in answer["books"]), sorted([first, second]))
        self.assertNotIn("chosen", answer)
        self.assertIn("--book", answer["why"])
        self.assertEqual(self.probe("discover", self.server.url, "Praca")["chosen"], second)
        self.assertEqual(self.probe("discover", self.server.url, second.rstrip("/").rsplit("/", 1)[-1])["chosen"],
                         second)
        self.assertIn('none is "nic"', self.probe("discover", self.server.url, "nic")["why"])
        # A book's own URL is that book.
        self.assertEqual([b["url"] for b in self.probe("discover", second)["books"]], [second])


class ServerStart(unittest.TestCase):
    """A port found free can be taken before the server binds it, by another
    program that answers on it: the server starts again on another port
    rather than that program being taken for it."""

    def test_a_port_taken_meanwhile_is_not_taken_for_the_server(self):
        for server_class in (dav_servers.Radicale, dav_servers.Xandikos):
            with self.subTest(server_class.name), tempfile.TemporaryDirectory(prefix="ktk-port-") as folder, \
                    socket.create_server(("127.0.0.1", 0)) as other:
                taken = other.getsockname()[1]
                offered = iter([taken])
                free_port = dav_servers.free_port
                dav_servers.free_port = lambda: next(offered, None) or free_port()
                try:
                    server = server_class(os.path.join(folder, "server")).start()
                finally:
                    dav_servers.free_port = free_port
                try:
                    self.assertNotEqual(server.port, taken)
                    self.assertTrue(dav_servers.listens_on(server.process.pid, server.port))
                    self.assertFalse(dav_servers.listens_on(server.process.pid, taken))
                finally:
                    server.stop()


class RadicaleRequests(ServerCase, unittest.TestCase):
    server_class = dav_servers.Radicale

    def test_wrong_password_is_refused_clearly(self):
        book = self.new_book()
        answer = self.probe("list", book, password="zle", expect_ok=False)
        self.assertEqual(answer["result"], 2)
        self.assertIn("refused the user name or password", answer["error"])
        answer = self.probe("list", book, user="niekto", expect_ok=False)
        self.assertEqual(answer["result"], 2)

    def test_the_password_may_come_from_a_file_or_netrc(self):
        book = self.new_book()
        secret = os.path.join(self.folder, "heslo")
        with open(secret, "w") as out:
            out.write(self.server.password + "\n")
        os.chmod(secret, 0o600)
        answer = self.probe("--password-file", secret, "list", book, password="")
        self.assertEqual(answer["cards"], [])
        with open(os.path.join(self.folder, ".netrc"), "w") as out:
            out.write("machine 127.0.0.1 login %s password %s\n" % (self.server.user, self.server.password))
        self.addCleanup(os.remove, os.path.join(self.folder, ".netrc"))
        self.assertEqual(self.probe("list", book, password="")["cards"], [])
        answer = self.probe("--password-file", os.path.join(self.folder, "nikde"), "list", book, expect_ok=False)
        self.assertIn("cannot be read", answer["error"])

    def test_the_password_goes_only_to_the_origin_named(self):
        book = self.new_book()
        path = book[len(self.server.url):]
        # Another port of the same host, and another host name: other
        # origins. Looking for the book follows there without the password
        # (and the server says no, naming the URL to give); a request of the
        # book itself is not sent there at all.
        for target in (self.server.url, self.server.url.replace("127.0.0.1", "localhost")):
            # The URL given sends ktk on to another port (which notes
            # whether the password came along), and that one to the server.
            with self.subTest(target), Redirector(target) as elsewhere, Redirector(elsewhere.url) as given:
                answer = self.probe("discover", given.url + path, expect_ok=False)
                self.assertEqual((answer["result"], answer["requests"]), (2, 3), answer)
                self.assertIn("--url " + target, answer["error"])
                self.assertEqual((given.authorised, elsewhere.authorised), ([True], [False]))
                answer = self.probe("list", given.url + path, expect_ok=False)
                self.assertEqual((answer["result"], answer["requests"]), (3, 1), answer)
                self.assertIn("another server", answer["error"])
                self.assertEqual(elsewhere.authorised, [False])

    def test_redirects_keep_the_method_and_the_body(self):
        # A 301 (as /.well-known/carddav answers) and a 308 both keep the
        # REPORT and its body: the server answers the sync-collection with
        # its token. (The cards' hrefs lie beside the URL that was asked, in
        # the book's new place, so none of them is taken.)
        book = self.new_book()
        self.put(book, "r1", "Jan Novak")
        path = book[len(self.server.url):]
        for status in (301, 302, 308):
            with MovedBook(self.server.port, status) as proxy:
                answer = self.probe("changes", proxy.url + "moved/" + path, "")
                self.assertTrue(answer["token"], (status, answer))
                self.assertEqual(answer["cards"], [], (status, answer))

    def test_plain_http_is_refused_beyond_this_machine(self):
        answer = self.probe("list", "http://kontakty.example.invalid/anna/", expect_ok=False)
        self.assertEqual((answer["result"], answer["requests"]), (3, 0))
        self.assertIn("https", answer["error"])
        with Redirector("http://kontakty.example.invalid/") as redirector:
            answer = self.probe("list", redirector.url + "anna/", expect_ok=False)
            self.assertEqual((answer["result"], answer["requests"]), (3, 1))


class XandikosRequests(ServerCase, unittest.TestCase):
    server_class = dav_servers.Xandikos


class RadicaleDiscovery(DiscoveryCase, unittest.TestCase):
    server_class = dav_servers.Radicale
    first_book = ("kontakty", "Kontakty")
    second_book = ("praca", "Praca")


class XandikosDiscovery(DiscoveryCase, unittest.TestCase):
    server_class = dav_servers.Xandikos
    first_book = ("contacts/addressbook",)
    second_book = ("contacts/praca", "Praca")


def main():
    global PROBE
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    options, rest = parser.parse_known_args()
    PROBE = options.probe
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
