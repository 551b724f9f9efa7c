#!/usr/bin/env python3
"""ktk sync when things go wrong: the server stopped in the middle of a run,
ktk killed (kill -9) at random moments, a full disk while the database is
rewritten. Each time the next run must bring both sides to the same book,
with no card lost and none doubled, and a database that was not written
stays byte for byte as it was.

Usage: test_sync_faults.py --ktk PATH [unittest arguments]
"""
import base64
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import unittest.mock
import urllib.request

import dav_servers
import sync_fixture
import tiny_disk
from sync_fixture import Proxy, SyncTest, database_bytes, is_fetch, is_put, once_at, record, state_cards, stored

# Kill trials: how many, and the seed they are drawn from (printed, so that a
# failing trial can be run again).
KILL_TRIALS = int(os.environ.get("KTK_SYNC_KILL_TRIALS", 300))


def server_cards(server, book):
    """{href: card text} of the book, read straight from the server."""
    credentials = base64.b64encode(("%s:%s" % (server.user, server.password)).encode()).decode()
    body = (b'<?xml version="1.0"?><c:addressbook-query xmlns:d="DAV:" '
            b'xmlns:c="urn:ietf:params:xml:ns:carddav"><d:prop><c:address-data/></d:prop></c:addressbook-query>')
    request = urllib.request.Request(book, data=body, method="REPORT",
                                     headers={"Depth": "1", "Content-Type": "application/xml",
                                              "Authorization": "Basic " + credentials})
    with urllib.request.urlopen(request, timeout=60) as answer:
        text = answer.read().decode()
    cards = {}
    for response in re.findall(r"<(?:\w+:)?response>(.*?)</(?:\w+:)?response>", text, re.S):
        href = re.search(r"<(?:\w+:)?href>(.*?)</", response).group(1)
        data = re.search(r"<(?:\w+:)?address-data[^>]*>(.*?)</", response, re.S)
        if data:
            cards[href] = data.group(1).replace("&#13;", "").replace("&lt;", "<").replace("&gt;", ">") \
                .replace("&amp;", "&")
    return cards


def card_key(text):
    """What identifies a test card: its note (each person's is unique), with
    the town, which the trials change."""
    def value(name):
        found = re.search(r"^%s[;:][^\n]*?:?([^:\n]*)$" % name, text, re.M)
        return found.group(1).strip() if found else ""
    address = re.search(r"^ADR[^:\n]*:([^\n]*)$", text, re.M)
    town = address.group(1).split(";")[3] if address else ""
    return stored(value("NOTE")), stored(town)


def put_card(server, url, text):
    credentials = base64.b64encode(("%s:%s" % (server.user, server.password)).encode()).decode()
    request = urllib.request.Request(url, data=text.encode(), method="PUT",
                                     headers={"Content-Type": "text/vcard", "Authorization": "Basic " + credentials})
    urllib.request.urlopen(request, timeout=60).close()


def delete_card(server, url):
    credentials = base64.b64encode(("%s:%s" % (server.user, server.password)).encode()).decode()
    request = urllib.request.Request(url, method="DELETE", headers={"Authorization": "Basic " + credentials})
    urllib.request.urlopen(request, timeout=60).close()


def vcard(uid, name, town, note):
    first, surname = name.split(" ")
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s\r\nN:%s;%s;;;\r\nADR;TYPE=home:;;;%s;;;\r\n"
            "NOTE:%s\r\nEND:VCARD\r\n" % (uid, name, surname, first, town, note))


class Faults(SyncTest, unittest.TestCase):
    """Each test on a Radicale of its own, which it may stop."""
    server_class = dav_servers.Radicale

    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def setUp(self):
        self.server_folder = tempfile.mkdtemp(prefix="ktk-sync-server-")
        self.server = dav_servers.Radicale(os.path.join(self.server_folder, "server")).start()
        self.addCleanup(self.server.stop)
        super().setUp()

    def current_book(self):
        """The book's URL on the server as it runs now (a restart changes its port)."""
        return self.server.url + self.book.split("/", 3)[3]

    def assert_same_book(self):
        """The database and the server hold the same persons, each once."""
        here = sorted((values[10], values[3]) for values in self.records())
        there = sorted(card_key(text) for text in server_cards(self.server, self.current_book()).values())
        self.assertEqual(here, there)
        doubled = sorted({person for person in here if here.count(person) > 1})
        self.assertEqual(doubled, [], "doubled; the state:\n%s" % self.state_file.read_text(errors="replace")[-4000:])
        self.assert_state_points_at_the_records()

    def test_the_server_stopped_mid_sync_is_finished_by_the_next_run(self):
        proxy = Proxy(self.server.port)
        self.addCleanup(proxy.close)
        self.url = proxy.url + self.book[len(self.server.url):]
        people = [record("Osoba", "Cislo%02d" % i, "Mesto", notes="id-%02d" % i) for i in range(30)]
        self.write_records(people)

        # The server goes at its tenth PUT, before answering it.
        def stop_at_tenth(method, path, headers):
            if method == "PUT":
                stop_at_tenth.puts += 1
                if stop_at_tenth.puts == 10:
                    self.server.stop()
            return stop_at_tenth.puts < 10
        stop_at_tenth.puts = 0
        proxy.before = stop_at_tenth
        out, err = self.sync(expect=2)
        self.assertEqual(out.count("uploaded: "), 9, out)
        self.assertEqual(len(err.strip().splitlines()), 1, err)
        self.assertEqual(self.records(), people)

        self.server.start()
        proxy.target_port = self.server.port
        proxy.before = lambda *args: True
        self.sync()
        self.assert_same_book()
        self.assertEqual(len(server_cards(self.server, self.current_book())), 30)
        out, _ = self.sync()
        self.assertIn("in step", out)

    def test_a_kill_right_after_a_put_doubles_nothing(self):
        proxy = Proxy(self.server.port)
        self.addCleanup(proxy.close)
        self.url = proxy.url + self.book[len(self.server.url):]
        people = [record("Osoba", "Cislo%02d" % i, "Mesto", notes="id-%02d" % i) for i in range(5)]
        self.write_records(people)
        process = subprocess.Popen([sync_fixture.KTK, "sync", str(self.database), "--url", self.url, "--user",
                                    self.server.user], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   env=dict(os.environ, KTK_PASSWORD=self.server.password, HOME=str(self.folder)))

        # ktk dies as its third PUT is sent: two cards are on the server, and
        # the state knows them only as about to be uploaded.
        def kill_at_third(method, path, headers):
            if method == "PUT":
                kill_at_third.puts += 1
                if kill_at_third.puts == 3:
                    process.kill()
                    return False
            return True
        kill_at_third.puts = 0
        proxy.before = kill_at_third
        process.communicate(timeout=120)
        self.assertEqual(process.returncode, -signal.SIGKILL)
        self.assertEqual(len(server_cards(self.server, self.book)), 2)
        proxy.before = lambda *args: True
        out, _ = self.sync()
        self.assertEqual(out.count("uploaded: "), 3, out)
        self.assert_same_book()

    def test_a_kill_right_after_a_put_was_answered_then_an_edit_updates_that_card(self):
        # The server took the new card, and ktk died before it heard so: the
        # state must know the card's href already, so that the record edited
        # meanwhile updates that card instead of going up a second time
        # beside it (and the card coming back as a new record).
        proxy = self.through_proxy()
        people = self.in_step(2)
        self.write_records(people + [record("Nova", "Osoba", "Mesto", notes="id-new")])
        process = subprocess.Popen([sync_fixture.KTK, "sync", str(self.database)], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT,
                                   env=dict(os.environ, KTK_PASSWORD=self.server.password, HOME=str(self.folder)))

        def kill_once_answered(method, path, status):
            if method == "PUT":
                process.kill()
                return False
            return True
        proxy.answered = kill_once_answered
        process.communicate(timeout=120)
        self.assertEqual(process.returncode, -signal.SIGKILL)
        self.assertEqual(len(server_cards(self.server, self.book)), 3)
        proxy.answered = lambda *args: True
        code, _, err = self.ktk("edit", self.database, "3", "Mesto=Inde")
        self.assertEqual(code, 0, err)
        out, _ = self.sync()
        self.assertIn("updated there: record 3, NOVA OSOBA", out)
        self.assertNotIn("uploaded", out)
        self.assert_same_book()
        self.assertEqual(len(server_cards(self.server, self.book)), 3)

    def through_proxy(self):
        """A proxy in front of the server, which the test's syncs go through."""
        proxy = Proxy(self.server.port)
        self.addCleanup(proxy.close)
        self.url = proxy.url + self.book[len(self.server.url):]
        return proxy

    def in_step(self, count):
        """`count` persons in the database and on the server."""
        people = [record("Osoba", "Cislo%02d" % i, "Mesto", notes="id-%02d" % i) for i in range(count)]
        self.write_records(people)
        self.sync()
        return people

    def phone_number_there(self, note, number):
        """The server's card with the note gets a home telephone, as a phone would give it."""
        href, text = self.card_href(note)
        put_card(self.server, self.server.url.rstrip("/") + href,
                 text.replace("\r\n", "\n").replace("END:VCARD", "TEL;TYPE=home:%s\nEND:VCARD" % number)
                 .replace("\n", "\r\n"))

    def card_href(self, note):
        """The href of the server's card with the note (as the test's people have)."""
        for href, text in server_cards(self.server, self.book).items():
            if card_key(text)[0] == stored(note):
                return href, text
        raise AssertionError("no card with the note %s" % note)

    def test_a_change_there_between_our_put_and_the_last_listing_is_fetched_by_the_next_run(self):
        # The run takes the book's new sync token after its own writes only
        # when the changes since are exactly those writes, ETags and all: a
        # phone that changes or deletes the card ktk just wrote, before ktk
        # asks what changed, must not be taken for ktk's own write.
        proxy = self.through_proxy()
        people = self.in_step(2)

        def changed_there(note):
            self.phone_number_there(note, "0900 1")

        def deleted_there(note):
            delete_card(self.server, self.server.url.rstrip("/") + self.card_href(note)[0])
        cases = [
            ("changed", 0, changed_there, "updated here: record 1"),
            ("deleted", 1, deleted_there, "deleted there: record 2, OSOBA CISLO01; the record is kept"),
        ]
        for what, place, phone, told in cases:
            records = self.records()
            records[place][3] = stored("Inde")
            self.write_records(records)

            def phone_before_the_listing(method, path, headers):
                if method == "PUT":
                    phone_before_the_listing.put = True
                elif method == "REPORT" and phone_before_the_listing.put and not phone_before_the_listing.done:
                    phone_before_the_listing.done = True
                    phone("id-%02d" % place)
                return True
            phone_before_the_listing.put = phone_before_the_listing.done = False
            proxy.before = phone_before_the_listing
            out, _ = self.sync()
            self.assertIn("updated there: record %d" % (place + 1), out, what)
            self.assertTrue(phone_before_the_listing.done, what)
            proxy.before = lambda *args: True
            out, _ = self.sync()
            self.assertIn(told, out, what)
        self.assertEqual(self.records()[0][6], "0900 1")
        self.assert_same_book_but_gone_there(1)

    def assert_same_book_but_gone_there(self, gone):
        """As assert_same_book, with `gone` records whose cards were deleted there kept here."""
        there = sorted(card_key(text) for text in server_cards(self.server, self.current_book()).values())
        self.assertEqual(len(self.records()), len(there) + gone, there)

    def test_a_change_there_between_the_listing_and_the_fetch_for_an_update_is_not_undone(self):
        # The record changed here, so its card is fetched to be updated, and
        # the phone changes that card before the fetch: the update was
        # planned on the older version, and would write the phone's change
        # back; it waits for the next run, which merges both.
        proxy = self.through_proxy()
        people = self.in_step(2)
        code, _, err = self.ktk("edit", self.database, "1", "Mesto=Inde")
        self.assertEqual(code, 0, err)

        proxy.before = once_at(is_fetch, lambda: self.phone_number_there("id-00", "0900 1"))
        out, _ = self.sync(expect=3)
        self.assertTrue(proxy.before.done)
        self.assertIn("skipped: record 1, OSOBA CISLO00: the card changed on the server during the sync", out)
        proxy.before = lambda *args: True
        out, _ = self.sync()
        self.assertIn("updated here: record 1", out)
        self.assertIn("updated there: record 1", out)
        self.assertEqual(self.records()[0], record("Osoba", "Cislo00", "Inde", "0900 1", notes="id-00"))
        self.assertIn("0900 1", self.card_href("id-00")[1])
        self.assert_same_book()

    def test_a_merge_while_the_database_is_rewritten_keeps_both_sides_changes(self):
        # Both sides changed one person, so the card is updated with the
        # merge and the record rewritten after it; another program rewrites
        # the database meanwhile, so the run reads it again. The base is
        # still what both sides last agreed on: the second attempt brings the
        # phone's change here instead of taking it back from the server.
        proxy = self.through_proxy()
        people = self.in_step(2)
        self.phone_number_there("id-00", "0900 1")
        records = self.records()
        records[0][3] = stored("Inde")
        self.write_records(records)

        def rewritten():
            now = self.records()
            now[1][3] = stored("Tam")
            self.write_records(now)
        proxy.before = once_at(is_put, rewritten)
        out, _ = self.sync()
        self.assertTrue(proxy.before.done)
        self.assertEqual(self.records(), [record("Osoba", "Cislo00", "Inde", "0900 1", notes="id-00"),
                                          record("Osoba", "Cislo01", "Tam", notes="id-01")], out)
        self.assertIn("0900 1", self.card_href("id-00")[1])
        proxy.before = lambda *args: True
        out, _ = self.sync()
        self.assert_same_book()

    def test_a_card_the_server_refuses_is_skipped_and_the_rest_goes_through(self):
        proxy = self.through_proxy()
        people = [record("Osoba", "Cislo%02d" % i, "Mesto", notes="id-%02d" % i) for i in range(3)]
        self.write_records(people)

        def refuse_the_second(method, path, headers):
            if method == "PUT":
                refuse_the_second.puts += 1
                if refuse_the_second.puts == 2:
                    return 403
            return True
        refuse_the_second.puts = 0
        proxy.before = refuse_the_second
        out, _ = self.sync(expect=3)
        self.assertIn("skipped: record 2, OSOBA CISLO01: the server refused it: ", out)
        self.assertIn("403", out)
        self.assertIn("2 uploaded, 1 skipped", out)
        proxy.before = lambda *args: True
        out, _ = self.sync()
        self.assertIn("uploaded: record 2, OSOBA CISLO01", out)
        self.assert_same_book()

    def test_a_card_deleted_there_before_our_deletion_counts_as_deleted(self):
        proxy = self.through_proxy()
        people = self.in_step(12)
        code, _, err = self.ktk("delete", self.database, "4")
        self.assertEqual(code, 0, err)
        href = self.card_href("id-03")[0]

        def phone_deletes_first(method, path, headers):
            if method == "DELETE":
                delete_card(self.server, self.server.url.rstrip("/") + href)
            return True
        proxy.before = phone_deletes_first
        out, _ = self.sync("--apply-deletions")
        self.assertIn("deleted there: OSOBA CISLO03, as it was deleted here", out)
        proxy.before = lambda *args: True
        out, _ = self.sync()
        self.assertIn("in step", out)
        self.assert_same_book()

    def test_a_deletion_with_ktk_while_a_sync_waits_on_the_server_is_kept(self):
        # ktk delete is started while a sync waits for its first PUT: it
        # waits for the sync's lock, and then removes the record, and a
        # record much like the deleted one is entered after it. The next
        # sync must delete the removed record's card there, not pair it with
        # the new record.
        proxy = Proxy(self.server.port)
        self.addCleanup(proxy.close)
        self.url = proxy.url + self.book[len(self.server.url):]
        people = [record("Osoba", "Cislo%02d" % i, "Mesto", notes="id-%02d" % i) for i in range(12)]
        self.write_records(people)
        self.sync()
        new_one = record("Nova", "Osoba", "Tu", notes="id-new")
        like_the_deleted = record("Osoba", "Cislo03", "Mesto", notes="id-03 znova")
        self.database.write_bytes(self.database.read_bytes() +
                                  database_bytes([new_one])[5:].replace(b"--2\r\n", b"--14\r\n"))
        uid_deleted = [card["uid"] for card in state_cards(self.state_file) if card["position"] == 4][0]

        def delete_at_first_put(method, path, headers):
            if method == "PUT" and delete_at_first_put.process is None:
                delete_at_first_put.process = self.start_ktk("delete", self.database, "4")
                sync_fixture.wait_until_waiting_for_the_sync(delete_at_first_put.process, self.database)
            return True
        delete_at_first_put.process = None
        proxy.before = delete_at_first_put
        out, _ = self.sync()
        self.assertEqual(out.count("uploaded: "), 1, out)
        delete_output, _ = delete_at_first_put.process.communicate(timeout=60)
        self.assertEqual(delete_at_first_put.process.returncode, 0, delete_output)
        self.database.write_bytes(self.database.read_bytes() +
                                  database_bytes([like_the_deleted])[5:].replace(b"--2\r\n", b"--14\r\n"))
        self.assertIn("deleted-here", [card["state"] for card in state_cards(self.state_file)
                                       if card["uid"] == uid_deleted])
        proxy.before = lambda *args: True
        out, _ = self.sync()
        self.assertIn("deleted here: OSOBA CISLO03; its card stays on the server", out)
        self.assertEqual(out.count("uploaded: "), 1, out)
        self.assertNotIn("updated there", out)
        out, _ = self.sync("--apply-deletions")
        self.assertIn("deleted there: OSOBA CISLO03, as it was deleted here", out)
        self.assertNotIn("uploaded", out)
        self.assert_same_book()
        self.assertNotIn(uid_deleted, "".join(server_cards(self.server, self.current_book()).values()))

    def test_a_crash_between_the_database_and_the_state_loses_no_edit(self):
        # A run that rewrote the database but died before the state file was
        # replaced: the next run must neither undo the edit on the server nor
        # double anything, also where a deletion before the edited record
        # moved it up, and where a card whose record was deleted here came
        # back as a record, changed there.
        people = [record("Osoba", "Cislo%02d" % i, "Mesto", notes="id-%02d" % i) for i in range(12)]
        self.write_records(people)
        self.sync()
        cards = server_cards(self.server, self.book)
        by_note = {card_key(text)[0]: href for href, text in cards.items()}
        edited = by_note["ID-07"]
        put_card(self.server, self.server.url.rstrip("/") + edited,
                 cards[edited].replace("MESTO", "TAM").replace("\r\n", "\n").replace("\n", "\r\n"))
        delete_card(self.server, self.server.url.rstrip("/") + by_note["ID-02"])
        put_card(self.server, self.book + "novy.vcf", vcard("novy", "Nova Osoba", "Niekde", "id-new"))
        code, _, err = self.ktk("delete", self.database, "10")
        self.assertEqual(code, 0, err)
        back = by_note["ID-09"]
        put_card(self.server, self.server.url.rstrip("/") + back,
                 cards[back].replace("MESTO", "ZASE").replace("\r\n", "\n").replace("\n", "\r\n"))
        state_before = self.state_file.read_bytes()
        out, _ = self.sync("--apply-deletions")
        self.assertIn("updated here", out)
        self.assertIn("deleted here", out)
        self.assertIn("appended again: OSOBA CISLO09, deleted here but changed on the server", out)
        database_after = self.database.read_bytes()
        self.assert_state_points_at_the_records()
        self.state_file.write_bytes(state_before)
        out, _ = self.sync("--apply-deletions")
        self.assertEqual(self.database.read_bytes(), database_after, out)
        self.assertNotIn("updated there", out)
        self.assertNotIn("uploaded", out)
        self.assert_same_book()
        self.assertEqual(len(self.records()), 12)

    def test_a_full_disk_while_the_database_is_rewritten_leaves_it_as_it_was(self):
        reason = tiny_disk.tiny_disks_available()
        if reason:
            self.skipTest(reason)
        disk = self.folder / "disk"
        disk.mkdir()
        tiny_disk.mount_tiny_disk(self, str(disk), size_kib=64)
        # The sync's scratch files outside the full disk, so that the
        # rewrite itself meets it.
        scratch = self.folder / "scratch"
        scratch.mkdir()
        self.enterContext(unittest.mock.patch.dict(os.environ, TMPDIR=str(scratch)))
        self.database = disk / "ADRESY.ktk"
        self.state_file = disk / "ADRESY.ktk.sync"
        people = [record("Osoba", "Cislo%02d" % i, "Mesto", notes="id-%02d" % i) for i in range(12)]
        self.write_records(people)
        self.sync()
        cards = server_cards(self.server, self.book)
        href = sorted(cards)[5]
        put_card(self.server, self.server.url.rstrip("/") + href,
                 cards[href].replace("MESTO", "TAM").replace("\n", "\r\n"))
        before = self.database.read_bytes()
        tiny_disk.fill_disk(str(disk))
        _, err = self.sync(expect=2)
        self.assertIn("could not be rewritten, and is as it was", err)
        self.assertEqual(self.database.read_bytes(), before)
        self.assertEqual(sorted(p.name for p in disk.iterdir() if p.name.endswith(".tmp")), [])
        os.remove(disk / "zaplnene.bin")
        out, _ = self.sync()
        self.assertIn("updated here", out)
        self.assert_same_book()

    def test_kill_at_random_moments_converges(self):
        seed = int(os.environ.get("KTK_SYNC_KILL_SEED", random.randrange(1 << 30)))
        print("kill trials drawn with KTK_SYNC_KILL_SEED=%d" % seed, file=sys.stderr)
        chance = random.Random(seed)
        people = [record("Osoba", "Cislo%03d" % i, "Mesto", notes="id-%03d" % i) for i in range(30)]
        self.write_records(people)
        self.sync()
        start = time.monotonic()
        self.sync()
        run_time = time.monotonic() - start
        made = len(people)
        for trial in range(KILL_TRIALS):
            # Some changes on each side: new persons, moves, a deletion on the server.
            records = self.records()
            for _ in range(chance.randrange(3)):
                records.append(record("Osoba", "Cislo%03d" % made, "Mesto", notes="id-%03d" % made))
                made += 1
            if records and chance.random() < 0.5:
                i = chance.randrange(len(records))
                records[i][3] = stored("Tu%d" % trial)
            self.write_records(records)
            cards = server_cards(self.server, self.book)
            hrefs = sorted(cards)
            if chance.random() < 0.5:
                uid = "srv-%d" % trial
                put_card(self.server, self.book + uid + ".vcf",
                         vcard(uid, "Osoba Cislo%03d" % made, "Mesto", "id-%03d" % made))
                made += 1
            if hrefs and chance.random() < 0.5:
                href = chance.choice(hrefs)
                text = cards[href]
                text = re.sub(r"^(ADR[^:\n]*:)([^\n]*)$",
                              lambda m: m.group(1) + ";".join(m.group(2).split(";")[:3] + ["Tam%d" % trial] +
                                                              m.group(2).split(";")[4:]), text, flags=re.M)
                put_card(self.server, self.server.url.rstrip("/") + href, text.replace("\n", "\r\n"))
            if len(hrefs) > 20 and chance.random() < 0.2:
                delete_card(self.server, self.server.url.rstrip("/") + chance.choice(hrefs))

            # ktk killed somewhere in its run, then run to the end.
            killed_output = open(self.folder / "killed.txt", "w")
            self.addCleanup(killed_output.close)
            process = subprocess.Popen([sync_fixture.KTK, "sync", str(self.database), "--apply-deletions",
                                        "--prefer", "there"], stdout=killed_output, stderr=subprocess.STDOUT,
                                       env=dict(os.environ, KTK_PASSWORD=self.server.password,
                                                HOME=str(self.folder)))
            time.sleep(chance.uniform(0, run_time * 1.5))
            process.send_signal(signal.SIGKILL)
            process.wait(timeout=60)
            with self.subTest(trial=trial, seed=seed):
                # The run that finishes the work sets the window of the next kill.
                start = time.monotonic()
                finishing, _ = self.sync("--apply-deletions", "--prefer", "there")
                run_time = max(run_time, time.monotonic() - start)
                out, _ = self.sync("--apply-deletions", "--prefer", "there")
                self.assertIn("in step", out)
                try:
                    self.assert_same_book()
                except AssertionError as failure:
                    raise AssertionError("%s\nthe killed run:\n%s\nthe run after it:\n%s"
                                         % (failure, (self.folder / "killed.txt").read_text(), finishing)) from None


if __name__ == "__main__":
    # A mount namespace of our own, before any thread starts.
    tiny_disk.tiny_disks_available()
    sync_fixture.main(sys.argv)
