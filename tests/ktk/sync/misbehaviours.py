"""What the rows of test_sync_trust.py set up on the misbehaving server and
check beyond the table's own assertions, one small function each.
"""
import os
import pathlib
import re
import threading
import time
import urllib.parse

import misbehaving_dav
from misbehaving_dav import BOOK, response, vcard
from sync_fixture import database_bytes, record, state_cards

PEOPLE = [record("Ján", "Kováč", "Žilina", "0905 111 222"), record("Eva", "Kráľová", "Nitra", "037 111"),
          record("Peter", "Horváth", "Trnava", "033 222")]


def cards_of_people(server):
    for i, (first, surname) in enumerate([("Ján", "Kováč"), ("Eva", "Kráľová"), ("Peter", "Horváth")]):
        server.put("card%d.vcf" % i, vcard("uid-%d" % i, first, surname, "Mesto", "0900 00%d" % i))


# ---- What the rows set up --------------------------------------------------------------

def first_sync_of_people(test):
    test.database.write_bytes(database_bytes(PEOPLE))
    test.sync()


def people_on_server(test):
    cards_of_people(test.server)


def listed_twice(test):
    cards_of_people(test.server)
    test.server.listing = lambda hrefs: hrefs + [(href, '"again-%s"' % href[-5]) for href, _ in hrefs]


def listed_elsewhere(test):
    cards_of_people(test.server)

    def elsewhere(hrefs):
        return [(test.other_host + href[1:] if href.endswith("card0.vcf") else href, etag) for href, etag in hrefs]
    test.server.listing = elsewhere


OUTSIDE = ["/book/../evil/card0.vcf", "/evil/card1.vcf", "/book/sub/x.vcf", "/book/%2e%2e/evil/x.vcf",
           "/book/card0.vcf?x=1", "/book/a%2Fb.vcf", "//127.0.0.1:1/book/card0.vcf"]


def listed_outside(test):
    cards_of_people(test.server)
    test.server.listing = lambda hrefs: hrefs + [(href, '"9"') for href in OUTSIDE]


def one_card_twice(test):
    test.server.put("card0.vcf", vcard("uid-0", "Ján", "Kováč", "Mesto"))
    test.server.put("copy.vcf", vcard("uid-0", "Ján", "Kováč", "Mesto"))


def answering(method, status, test, marker=b""):
    def hook(request):
        if request.method == method and marker in request.body and test.server.authorised(request):
            request.answer(status, b"")
            return True
        return False
    return hook


def redirected_put(test):
    first_sync_of_people(test)
    test.database.write_bytes(database_bytes([record("Ján", "Kováč", "Senec", "0905 111 222")] + PEOPLE[1:]))

    def hook(request):
        if request.method == "PUT" and request.origin == test.origin:
            request.answer(307, b"", [("Location", test.other + request.path[1:])])
            return True
        return False
    test.server.hook = hook


def redirected_discovery(test):
    def hook(request):
        if request.path.startswith("/.well-known/") and request.origin == test.origin:
            request.answer(307, b"", [("Location", test.other + "dav/")])
            return True
        return False
    test.server.hook = hook


def streamed_listing(body_pieces):
    """A listing written piece by piece, to the end or until ktk hangs up."""
    def prepare(test):
        def hook(request):
            if request.method != "PROPFIND" or request.headers.get("Depth") != "1":
                return False
            request.start_answer(207, [("Content-Type", "application/xml")])
            for piece in body_pieces():
                request.handler.wfile.write(piece)
            return True
        test.server.hook = hook
    return prepare


def many_hrefs():
    yield b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">'
    for i in range(0, 80000, 1000):
        yield b"".join(response("/book/c%06d.vcf" % j, b'<d:getetag>"1"</d:getetag>') for j in range(i, i + 1000))
    yield b"</d:multistatus>"


def one_large_response():
    yield b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:"><d:response><d:href>/book/a.vcf</d:href>' \
          b"<d:propstat><d:prop><d:displayname>"
    for _ in range(70):
        yield b"x" * (1 << 20)
    yield b"</d:displayname></d:prop></d:propstat></d:response></d:multistatus>"


def trickled(test):
    def hook(request):
        if request.method != "PROPFIND" or request.headers.get("Depth") != "1":
            return False
        request.start_answer(207, [("Content-Type", "application/xml")])
        for byte in b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">' * 10:
            request.handler.wfile.write(bytes([byte]))
            request.handler.wfile.flush()
            time.sleep(0.2)
        return True
    test.server.hook = hook


def cut_multiget(test):
    cards_of_people(test.server)

    def hook(request):
        if request.method == "REPORT" and b"multiget" in request.body:
            body = test.server.multiget_body(request.body)
            request.start_answer(207, [("Content-Length", str(len(body)))])
            request.handler.wfile.write(body[:len(body) // 2])
            return True
        return False
    test.server.hook = hook


def listing_text(text):
    def prepare(test):
        def hook(request):
            if request.method == "PROPFIND" and request.headers.get("Depth") == "1":
                request.answer(207, text, [("Content-Type", "application/xml")])
                return True
            return False
        test.server.hook = hook
    return prepare


XXE = (b'<?xml version="1.0"?><!DOCTYPE d [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
       b'<d:multistatus xmlns:d="DAV:"><d:response><d:href>/book/&x;.vcf</d:href></d:response></d:multistatus>')
LAUGHS = (b'<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa">' +
          b"".join(b'<!ENTITY %s "%s">' % (bytes([98 + i]), (b"&%s;" % bytes([97 + i])) * 10) for i in range(9)) +
          b']><d:multistatus xmlns:d="DAV:"><d:response><d:href>&j;</d:href></d:response></d:multistatus>')


def multiget_leaving_one_out(test):
    """The cards in step, then one changed there, which a multiget leaves
    out of its answer (a server that says nothing of an href it lost)."""
    cards_of_people(test.server)
    test.sync()
    test.server.put("card1.vcf", vcard("uid-1", "Eva", "Kráľová", "Senec", "0900 001"))

    def hook(request):
        if request.method == "REPORT" and b"multiget" in request.body and test.server.authorised(request):
            hrefs = [href for href in re.findall(rb"<(?:\w+:)?href>([^<]*)</", request.body)
                     if not href.endswith(b"card1.vcf")]
            request.answer(207, misbehaving_dav.multistatus([test.server.card_response(href.decode())
                                                             for href in hrefs]),
                           [("Content-Type", "application/xml")])
            return True
        return False
    test.server.hook = hook


def large_card(test):
    cards_of_people(test.server)
    test.server.cards["card1.vcf"] = test.server.cards["card1.vcf"].replace(
        "END:VCARD", "NOTE:" + "x" * (100 << 20) + "\r\nEND:VCARD")


def new_etags_always(test):
    cards_of_people(test.server)
    test.sync()
    listed = test.server.listed
    counter = iter(range(1000, 100000))
    test.server.listed = lambda: [(href, '"n%d"' % next(counter)) for href, _ in listed()]


def refused_put(test):
    test.database.write_bytes(database_bytes(PEOPLE[:1]))
    test.server.hook = answering("PUT", 500, test)


def stored_then_412(change):
    """A PUT of a new card that the server stores (as `change` makes it) and
    answers 412, as a retried request gets after the first went through."""
    def prepare(test):
        test.database.write_bytes(database_bytes(PEOPLE[:2]))
        seen = set()

        def hook(request):
            # Once for each card: its first PUT.
            uid = re.search(rb"UID:([^\r\n]*)", request.body)
            if request.method == "PUT" and request.headers.get("If-None-Match") == "*" and uid and \
                    uid.group(1) not in seen and test.server.authorised(request):
                seen.add(uid.group(1))
                name = urllib.parse.unquote(request.path)[len(BOOK):]
                test.server.put(name, change(request.body.decode()))
                request.answer(412)
                return True
            return False
        test.server.hook = hook
    return prepare


def another_card(text):
    uid = re.search(r"UID:([^\r\n]*)", text).group(1)
    return vcard("foreign-" + uid, "Mária", "Biela-" + uid[-4:], "Senec")


def read_only_database(test):
    cards_of_people(test.server)
    test.database.chmod(0o444)


def state_from_an_older_version(test):
    """A state whose URLs hold the password, as an earlier ktk stored it."""
    test.database.write_bytes(database_bytes(PEOPLE[:1]))
    secret = test.book.replace("http://", "http://anna:SECRET@")
    test.state.write_bytes(("ktk-sync 1\r\nurl\t%s\r\nbook\t%s\r\n" % (secret, secret)).encode())


def redirected_listing(test):
    cards_of_people(test.server)

    def hook(request):
        if request.method == "PROPFIND" and request.origin == test.origin and request.path == BOOK and \
                request.headers.get("Depth") == "1":
            request.answer(307, b"", [("Location", test.other + BOOK[1:])])
            return True
        return False
    test.server.hook = hook


# ---- What the rows check beyond the table's own --------------------------------------------

def no_password_anywhere(test, out, err):
    test.assertNotIn("SECRET", out + err)
    test.assertFalse(test.state.exists())
    test.assertEqual(test.server.requests, [])


def user_from_url(test, out, err):
    settings = test.settings.read_bytes().decode()
    test.assertNotIn("@", test.state.read_bytes().decode() + settings)
    test.assertIn("user\tanna\r\n", settings)
    test.assertTrue(all(r[3] for r in test.server.requests), "a request without the password")


def old_password_dropped(test, out, err):
    test.assertNotIn("SECRET", out + err + test.state.read_bytes().decode() + test.settings.read_bytes().decode())
    for origin, method, path, authorization in test.server.requests:
        test.assertNotIn("SECRET", str(authorization))


def nothing_to_other_origins(test, out, err):
    test.assertEqual([r for r in test.server.requests if r[0] != test.origin], [])


def three_records_once(test, out, err):
    test.assertEqual(len(test.records()), 3)
    test.assertEqual(len(state_cards(test.state)), 3)
    again, _ = test.sync()
    test.assertIn("in step, nothing to do", again)
    test.assertEqual(len(test.records()), 3)


def outside_named_once(hrefs):
    def check(test, out, err):
        for href in hrefs(test):
            test.assertEqual(out.count(href), 1, href)
        # Edited and deleted here: the writes go to the book's own cards only.
        records = test.records()
        test.database.write_bytes(database_bytes(records[1:]))
        test.sync("--apply-deletions", "--force-delete", expect=3)
        writes = [r for r in test.server.requests if r[1] in ("PUT", "DELETE")]
        test.assertTrue(writes)
        test.assert_kept_to_the_book(test.server.requests)
        test.assertEqual([r for r in test.server.requests if r[0] != test.origin], [])
    return check


def copy_left_alone(test, out, err):
    test.assertEqual(len(test.records()), 1)
    again, _ = test.sync(expect=3)
    test.assertIn("the same card", again)
    test.assertEqual(len(test.records()), 1)


def paired_and_in_step(test, out, err):
    test.assertEqual(len(test.server.cards), 2)
    again, _ = test.sync()
    test.assertIn("in step, nothing to do", again)


def merged_from_there(test, out, err):
    test.assertEqual([r[10].upper() for r in test.records()], ["ZMENA", "ZMENA"])
    again, _ = test.sync()
    test.assertIn("in step, nothing to do", again)


def uploaded_elsewhere(test, out, err):
    test.assertEqual(len(test.server.cards), 4)  # two foreign cards, and the records' own
    again, _ = test.sync()
    test.assertIn("2 new here", again)
    third, _ = test.sync()
    test.assertIn("in step, nothing to do", third)


def scratch_in(where):
    """ktk's nameless scratch files lie in `where(test)` while it runs."""
    def check(test, out, err):
        test.database.write_bytes(database_bytes([]))
        test.state.unlink(missing_ok=True)
        cards_of_people(test.server)
        release = threading.Event()
        held = threading.Event()

        def hook(request):
            if request.method == "REPORT" and b"multiget" in request.body:
                held.set()
                release.wait(30)
            return False
        test.server.hook = hook
        found = []

        def watch(pid):
            def look():
                if held.wait(30):
                    child = pathlib.Path("/proc/%d/task/%d/children" % (pid, pid)).read_text().split()[0]
                    for fd in pathlib.Path("/proc/%s/fd" % child).iterdir():
                        try:
                            found.append(os.readlink(fd))
                        except OSError:
                            pass
                release.set()
            threading.Thread(target=look, daemon=True).start()
        folder, env = where(test)
        code, out, err, _ = test.ktk("sync", test.database, "--url", test.book, "--user", "anna", env=env,
                                     watch=watch)
        test.assertEqual(code, 0, out + err)
        scratch = [f for f in found if f.endswith("(deleted)")]
        test.assertTrue(scratch and all(f.startswith(str(folder) + "/") for f in scratch), found)
        test.assertEqual([p.name for p in folder.iterdir() if p.name.startswith(".nameless")], [])
    return check


def in_tmpdir(test):
    folder = test.folder / "tmp"
    folder.mkdir()
    return folder, dict(test.env, TMPDIR=str(folder))


def beside_the_database(test):
    return test.folder, test.env
