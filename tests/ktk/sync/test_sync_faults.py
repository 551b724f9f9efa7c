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
from sync_fixture import Proxy, SyncTest, database_bytes, record, state_cards, stored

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

    def test_a_deletion_with_ktk_while_a_sync_waits_on_the_server_is_kept(self):
        # ktk delete runs while a sync waits for its first PUT (the sync holds
        # no lock then), and a record much like the deleted one is entered
        # after it. The sync must take in the state delete wrote: the card of
        # the removed record is to be deleted there, not paired with the new
        # record.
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
            if method == "PUT" and not delete_at_first_put.done:
                delete_at_first_put.done = True
                code, _, err = self.ktk("delete", self.database, "4")
                delete_at_first_put.result = (code, err)
                self.database.write_bytes(self.database.read_bytes() +
                                          database_bytes([like_the_deleted])[5:].replace(b"--2\r\n", b"--14\r\n"))
            return True
        delete_at_first_put.done = False
        proxy.before = delete_at_first_put
        out, _ = self.sync()
        self.assertEqual(delete_at_first_put.result[0], 0, delete_at_first_put.result[1])
        self.assertIn("deleted here: OSOBA CISLO03; its card stays on the server", out)
        self.assertEqual(out.count("uploaded: "), 2, out)
        self.assertNotIn("updated there", out)
        self.assertIn("deleted-here", [card["state"] for card in state_cards(self.state_file)
                                       if card["uid"] == uid_deleted])
        out, _ = self.sync("--apply-deletions")
        self.assertIn("deleted there: OSOBA CISLO03, as it was deleted here", out)
        self.assertNotIn("uploaded", out)
        self.assert_same_book()
        self.assertNotIn(uid_deleted, "".join(server_cards(self.server, self.current_book()).values()))

    def test_a_crash_between_the_database_and_the_state_loses_no_edit(self):
        # A run that rewrote the database but died before the state file was
        # replaced: the next run must neither undo the edit on the server nor
        # double anything, also where a deletion before the edited record
        # moved it up.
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
        state_before = self.state_file.read_bytes()
        out, _ = self.sync("--apply-deletions")
        self.assertIn("updated here", out)
        self.assertIn("deleted here", out)
        database_after = self.database.read_bytes()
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
