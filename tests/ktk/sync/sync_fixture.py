"""What the tests of ktk sync share: a database in code page 852 written and
read back, ktk sync run on it, the phone's contacts as khard shows them (in
the 11 fields of a record), and a forwarding proxy that lets a test act at a
chosen request (change a card under ktk's feet, stop the server).
"""
import base64
import http.client
import http.server
import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest
import uuid

import dav_servers

KTK = None  # set by main() from --ktk
FIELDS = 11
# khard's contacts in YAML, read by Debian's Python (python3-yaml is Debian's).
DEBIAN_PYTHON = "/usr/bin/python3"


def stored(value):
    """A value as the database stores it: a to z upper-cased."""
    return "".join(c.upper() if "a" <= c <= "z" else c for c in value)


def capitals(value):
    """A value with every letter in capitals ("JáN" to "JÁN"; ß has none):
    the form in which ktk writes a record's value to the server."""
    return "".join(c.upper() if len(c.upper()) == 1 else c for c in value)


def in_capitals(values):
    """A record's (or a card's) values compared the case of letters aside."""
    return [capitals(v) for v in values]


def record(first, surname, town="", phone="", **more):
    """A record's 11 stored values; `more` by field: street, country, code,
    employment, work_phone, birth_number, notes."""
    values = [first, surname, more.get("street", ""), town, more.get("country", ""), more.get("code", ""), phone,
              more.get("employment", ""), more.get("work_phone", ""), more.get("birth_number", ""),
              more.get("notes", "")]
    return [stored(v) for v in values]


def database_bytes(records):
    lines = ["--1"]
    for number, values in enumerate(records, start=2):
        assert len(values) == FIELDS
        lines += values + ["--%d" % number]
    return "".join(line + "\r\n" for line in lines).encode("cp852")


def database_records(data):
    """The records of a database in sequence; fails on anything else."""
    text = data.decode("cp852")
    assert text.endswith("\r\n"), "the database does not end with CR LF"
    lines = text[:-2].split("\r\n")
    assert (len(lines) - 1) % (FIELDS + 1) == 0 and lines[0] == "--1", lines[:3]
    records = []
    for start in range(1, len(lines), FIELDS + 1):
        assert lines[start + FIELDS] == "--%d" % (len(records) + 2), (start, lines[start + FIELDS])
        records.append(lines[start:start + FIELDS])
    return records


def unescaped_state_field(text):
    """A field of the sync state as it was before the state escaped it."""
    return re.sub(r"\\(x[0-9A-Fa-f]{2}|.)",
                  lambda m: {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(m.group(1)) or chr(int(m.group(1)[1:], 16)),
                  text)


def state_hash(data):
    """The hash a sync state keeps of `data` (bytes): FNV-1a of 64 bits, its
    8 bytes (the highest first) in base64url without padding."""
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) % (1 << 64)
    return base64.urlsafe_b64encode(value.to_bytes(8, "big")).decode().rstrip("=")


def values_hash(values):
    """The hash a sync state keeps of a record's 11 values (as stored): each
    value's length in four bytes (the lowest first) and its bytes."""
    data = b""
    for value in values:
        encoded = value.encode("cp852")
        data += len(encoded).to_bytes(4, "little") + encoded
    return state_hash(data)


def state_cards(path):
    """The cards of a sync state file (of either form), in the file's order,
    as dicts: their state, position, href, UID, ETag and record hash (as the
    state keeps them: whole in the first form, state_hash in the second),
    the values agreed on where the file holds them (else None), and the
    file's form (1 or 2)."""
    lines = path.read_bytes().decode().split("\r\n")
    folder, cards = "", []
    for line in lines[1:]:
        fields = line.split("\t")
        if lines[0] == "ktk-sync 1":
            if fields[0] == "card":
                values = [unescaped_state_field(f) for f in fields[1:]]
                cards.append({"state": values[0], "position": int(values[1]), "uid": values[2], "href": values[3],
                              "etag": values[4], "record_hash": values[5], "base": values[7:], "form": 1})
        elif line[:1].isdigit():
            place, _, state = fields[0].partition(" ")
            name = fields[1]
            if name.startswith("~"):  # a UUID's 16 bytes, as ktk names its cards
                name = str(uuid.UUID(bytes=base64.urlsafe_b64decode(name[1:] + "=="))) + ".vcf"
            href = unescaped_state_field(name)
            href = href if href.startswith("/") else folder + href
            stem = href.rsplit("/", 1)[-1].removesuffix(".vcf")
            uid = unescaped_state_field(fields[2][:-1]) + stem if fields[2].endswith("*") else \
                unescaped_state_field(fields[2])
            cards.append({"state": state or "agreed", "position": int(place), "uid": uid, "href": href,
                          "etag": fields[3], "record_hash": fields[4],
                          "base": [unescaped_state_field(f) for f in fields[7:]] if len(fields) > 8 else None,
                          "form": 2})
        elif fields[0] == "hrefs":
            folder = unescaped_state_field(fields[1])
    return cards
    return cards


# khard lists every contact with its fields (as Python literals); this gives
# its 11 fields as ktk projects a card. The birth number, a private object,
# only `show` tells, for the few cards that have one.
KHARD_FIELDS = r'''
import ast, json, pathlib, subprocess, sys, yaml
config, cards = sys.argv[1], pathlib.Path(sys.argv[2])
def khard(*args):
    result = subprocess.run(["khard", "-c", config, *args], capture_output=True, text=True)
    # khard lists nothing, and says so with exit code 1, for an empty book.
    if result.returncode != 0 and not (args[0] == "list" and result.returncode == 1 and not result.stdout):
        sys.exit("khard %s: %s%s" % (args[0], result.stdout, result.stderr))
    return result.stdout
def literal(text):
    return ast.literal_eval(text) if text else None
def first(values):
    while isinstance(values, list):
        values = values[0] if values else ""
    return values or ""
def joined(a, b, between):
    return a + between + b if a and b else a or b
with_birth_numbers = set()
for path in cards.glob("*.vcf"):
    text = path.read_text()
    if "X-BIRTH-NUMBER" in text:
        with_birth_numbers |= {line[4:].strip() for line in text.splitlines() if line.upper().startswith("UID:")}
out = []
listed = khard("list", "--parsable", "-F", "uid,first_name,last_name,phone_numbers,post_addresses,titles,roles,"
               "organisations,notes")
for line in listed.splitlines():
    uid, first_name, last_name, phones, addresses, titles, roles, organisations, notes = line.split("\t")
    phones, addresses = literal(phones) or {}, literal(addresses) or {}
    address = addresses.get("home") or next(iter(addresses.values()), [{}])
    address = address[0] if address else {}
    home = next((v for k, v in phones.items() if "home" in k.lower()), None)
    work = next((v for k, v in phones.items() if "work" in k.lower()), None)
    if home is None:
        home = next((v for k, v in phones.items() if "work" not in k.lower()), None)
    employment = first(literal(titles)) or first(literal(roles)) or first(literal(organisations))
    birth = ""
    if uid in with_birth_numbers:
        shown = yaml.safe_load(khard("show", "--format", "yaml", "uid:" + uid)) or {}
        birth = str((shown.get("Private") or {}).get("BIRTH-NUMBER") or "")
    out.append({"uid": uid, "fields": [
        first_name, last_name, joined(address.get("street", ""), address.get("extended", ""), ", "),
        address.get("city", ""), address.get("country", ""), address.get("code", ""), first(home), employment,
        first(work), birth, " ".join(literal(notes) or [])]})
print(json.dumps(out))
'''


def khard_contacts(phone):
    """The phone's contacts as khard shows them: {uid: 11 stored values}."""
    result = subprocess.run([DEBIAN_PYTHON, "-c", KHARD_FIELDS, str(phone.khard_config), str(phone.cards)],
                            capture_output=True, text=True, timeout=300, env=dict(os.environ, HOME=str(phone.folder)))
    if result.returncode != 0:
        raise AssertionError("khard's contacts could not be read:\n" + result.stderr[-3000:])
    return {c["uid"]: [stored(v) for v in c["fields"]] for c in json.loads(result.stdout)}


# How often a process is looked at while it should come to wait for a lock,
# and how long to sleep between two looks: 400 of at most 25 ms, 10 s in all.
WAIT_ATTEMPTS = 400
WAIT_PAUSE = 0.025


def wait_until_waiting_for_the_sync(process, database):
    """Waits until `process` (ktk, started for `database`) has the sync's lock
    file open: it waits for that lock, or holds it. Fails with its output
    when it ends first."""
    lock = os.path.realpath(str(database) + ".sync.lock")
    for _ in range(WAIT_ATTEMPTS):
        if process.poll() is not None:
            raise AssertionError("ktk ended (%d) before it waited for the sync:\n%s"
                                 % (process.returncode, process.communicate()[0]))
        try:
            for descriptor in os.listdir("/proc/%d/fd" % process.pid):
                try:
                    if os.readlink("/proc/%d/fd/%s" % (process.pid, descriptor)) == lock:
                        return
                except OSError:
                    continue
        except OSError:
            pass
        time.sleep(WAIT_PAUSE)
    raise AssertionError("ktk never came to wait for the sync's lock %s" % lock)


def once_at(wanted, action):
    """A hook for the proxy's `before` that calls `action()` just before the
    first request for which `wanted(method, path, headers)` holds, and lets
    every request through; its `done` tells whether that request came."""
    def hook(method, path, headers):
        if not hook.done and wanted(method, path, headers):
            hook.done = True
            action()
        return True
    hook.done = False
    return hook


def is_fetch(method, path, headers):
    """The request that fetches cards (addressbook-multiget, of depth 1)."""
    return method == "REPORT" and headers.get("Depth") == "1"


def is_put(method, path, headers):
    return method == "PUT"


class Proxy:
    """A plain HTTP proxy on 127.0.0.1 in front of a real server. Before it
    forwards a request it calls `before(method, path, headers)`; when that
    gives False, or the server cannot be reached, the client's connection is
    closed without an answer, as when a server dies mid-request, and when it
    gives a number, that status is the answer (a server that refuses). Once the
    server has answered, `answered(method, path, status)` is called before
    the answer goes back; when that gives False the client's connection is
    closed instead (the moment right after a write went through, to kill
    the client there). The answer's headers pass through `after(method,
    headers)`, which gives those sent on (a server that leaves some out). It
    listens on `host`, an address of this machine. A hook that fails closes
    the connection, and close() raises its failure: a client that sends its
    request again must not hide it."""

    def __init__(self, target_port, host="127.0.0.1"):
        self.target_port = target_port
        self.before = lambda method, path, headers: True
        self.after = lambda method, headers: headers
        self.answered = lambda method, path, status: True
        self.seen = []
        self.failures = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def forward(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                outer.seen.append((self.command, self.path))
                try:
                    verdict = outer.before(self.command, self.path, self.headers)
                except Exception as failure:  # told by close(), in the test's thread
                    outer.failures.append(failure)
                    verdict = False
                if type(verdict) is int:
                    self.send_response(verdict)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if not verdict:
                    self.close_connection = True
                    return
                headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
                try:
                    connection = http.client.HTTPConnection("127.0.0.1", outer.target_port, timeout=60)
                    connection.request(self.command, self.path, body=body, headers=headers)
                    answer = connection.getresponse()
                    data = answer.read()
                    connection.close()
                except OSError:
                    self.close_connection = True
                    return
                try:
                    going_on = outer.answered(self.command, self.path, answer.status)
                except Exception as failure:
                    outer.failures.append(failure)
                    going_on = False
                if not going_on:
                    self.close_connection = True
                    return
                self.send_response(answer.status, answer.reason)
                for name, value in outer.after(self.command, answer.getheaders()):
                    if name.lower() not in ("transfer-encoding", "connection", "content-length", "server", "date"):
                        self.send_header(name, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_MKCOL = forward

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((host, 0), Handler)
        self.url = "http://%s:%d/" % (host, self.server.server_address[1])
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=10)
        if self.failures:
            raise self.failures[0]


class SyncTest:
    """A test of ktk sync against one server (the subclass's server_class),
    started once for the class, with a book of its own for each test and a
    phone syncing that book."""
    server_class = None

    @classmethod
    def setUpClass(cls):
        cls.class_folder = tempfile.mkdtemp(prefix="ktk-sync-")
        cls.server = cls.server_class(os.path.join(cls.class_folder, "server")).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.class_folder, ignore_errors=True)

    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="ktk-sync-test-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        name = "b" + uuid.uuid4().hex[:10]
        self.book = self.server.make_book(("contacts/" if self.server_class is dav_servers.Xandikos else "") + name)
        self.database = self.folder / "ADRESY.ktk"
        self.state_file = self.folder / "ADRESY.ktk.sync"
        self.settings_file = self.folder / "ADRESY.ktk.sync-settings"
        self.phone = dav_servers.Phone(self.folder / "phone", self.server, self.book)
        self.phone.khard_config.write_text(self.phone.khard_config.read_text() +
                                           "\n[vcard]\nprivate_objects = BIRTH-NUMBER,\n")
        self.url = self.book

    # ---- The database ----

    def write_records(self, records):
        self.database.write_bytes(database_bytes(records))

    def records(self):
        return database_records(self.database.read_bytes())

    # ---- ktk ----

    def ktk(self, *args, password=None, timeout=300):
        """ktk with the server's password in KTK_PASSWORD, or `password`
        there; with password=False, none there."""
        env = dict(os.environ, HOME=str(self.folder))
        env.pop("KTK_PASSWORD", None)
        if self.server.authenticates and password is not False:
            env["KTK_PASSWORD"] = password if password is not None else self.server.password
        result = subprocess.run([KTK, *map(str, args)], capture_output=True, timeout=timeout, env=env,
                                cwd=self.folder)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def start_ktk(self, *args):
        """ktk started in the background, its output (both streams) in a pipe."""
        env = dict(os.environ, HOME=str(self.folder))
        env.pop("KTK_PASSWORD", None)
        if self.server.authenticates:
            env["KTK_PASSWORD"] = self.server.password
        return subprocess.Popen([KTK, *map(str, args)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                                cwd=self.folder, text=True)

    def sync(self, *args, expect=0, password=None, url=None):
        """ktk sync, the first time with the book's URL and the user."""
        first = [] if self.settings_file.exists() else ["--url", url or self.url] + (
            ["--user", self.server.user] if self.server.authenticates else [])
        code, out, err = self.ktk("sync", self.database, *first, *args, password=password)
        self.assertEqual(code, expect, "ktk sync gave %d:\n%s\n%s\nthe server's log:\n%s"
                         % (code, out, err, self.server.log_text()[-3000:]))
        return out, err

    # ---- The phone ----

    def phone_contacts(self):
        """The phone after its sync, as khard shows it."""
        self.phone.sync()
        return khard_contacts(self.phone)

    def assert_phone_holds_the_records(self):
        """khard shows what kartoteka holds, no more and no fewer (the case
        of letters aside: "JáN" is on the phone as "JÁN", or as "Ján" where
        the phone wrote it so), and the state pairs each record with its card
        where it is."""
        self.assertEqual(sorted(map(in_capitals, self.phone_contacts().values())),
                         sorted(map(in_capitals, self.records())))
        self.assert_state_points_at_the_records()

    def assert_state_points_at_the_records(self):
        """Each card of the state that stands for a record names the place
        of the record that holds what both sides agreed on."""
        records = self.records()
        for card in state_cards(self.state_file):
            state, position, href = card["state"], card["position"], card["href"]
            if state in ("agreed", "deleted-there") and position > 0:
                self.assertLessEqual(position, len(records), (state, position, href))
                record = records[position - 1]
                self.assertEqual(card["base"] or record, record, "the entry of %s names record %d" % (href, position))
                if card["form"] == 2:
                    self.assertEqual(card["record_hash"], values_hash(record),
                                     "the entry of %s names record %d" % (href, position))

    def khard(self, *args, answer=None):
        result = subprocess.run(["khard", "-c", str(self.phone.khard_config), *args], capture_output=True, text=True,
                                timeout=120, input=answer, env=dict(os.environ, HOME=str(self.phone.folder)))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def uid_of(self, surname):
        for line in self.khard("list", "--parsable", "-F", "uid,last_name").splitlines():
            uid, last_name = line.split("\t")
            if capitals(last_name) == capitals(surname):
                return uid
        raise AssertionError("khard shows no %s" % surname)

    def edit_on_phone(self, surname, change):
        """Edits a contact with khard, through its YAML form: `change`
        takes the YAML text and gives it changed. Then the phone syncs."""
        uid = self.uid_of(surname)
        template = self.khard("show", "--format", "yaml", "uid:" + uid)
        edited = self.folder / "edited.yaml"
        edited.write_text(change(template))
        self.khard("edit", "-i", str(edited), "uid:" + uid, answer="y\n")
        self.phone.sync()

    def touch_on_phone(self, surname):
        """Writes a contact again on the phone with a property that no field
        takes: its card gets a new ETag, its values stay as they were. Then
        the phone syncs."""
        uid = self.uid_of(surname)
        for path in self.phone.card_files():
            text = path.read_bytes().decode()
            if re.search(r"^UID:%s\r?$" % re.escape(uid), text, re.M):
                end = "\r\n" if "\r\n" in text else "\n"
                path.write_bytes(text.replace("END:VCARD", "CATEGORIES:dotknute" + end + "END:VCARD").encode())
                self.phone.sync()
                return
        raise AssertionError("no card file on the phone has the UID %s" % uid)

    def remove_on_phone(self, *surnames):
        for surname in surnames:
            self.khard("remove", "--force", "uid:" + self.uid_of(surname))
        # vdirsyncer asks for --force-delete before it empties a side.
        self.phone.sync("--force-delete")

    def add_on_phone(self, name, vcard):
        (self.phone.cards / (name + ".vcf")).write_text(vcard, newline="")
        self.phone.sync()


def yaml_line(key, value):
    """A YAML change: the line `key: ...` set to `value`."""
    def change(text):
        lines = text.splitlines()
        for i, line in enumerate(lines):
            if line.startswith(key + ":"):
                lines[i] = "%s: %s" % (key, value)
                return "\n".join(lines) + "\n"
        raise AssertionError("no %s in khard's template" % key)
    return change


def yaml_indented(parent, key, value):
    """A YAML change under `parent:`: its `key:` set to `value` (quoted)."""
    def change(text):
        lines = text.splitlines()
        inside = False
        for i, line in enumerate(lines):
            if line.startswith(parent + ":"):
                inside = True
            elif inside and line.strip().startswith(key + ":"):
                indent = line[:len(line) - len(line.lstrip())]
                lines[i] = "%s%s: '%s'" % (indent, key, value)
                return "\n".join(lines) + "\n"
        raise AssertionError("no %s under %s in khard's template" % (key, parent))
    return change


def main(argv):
    import argparse
    global KTK
    parser = argparse.ArgumentParser()
    parser.add_argument("--ktk", required=True)
    options, rest = parser.parse_known_args(argv[1:])
    KTK = os.path.abspath(options.ktk)
    unittest.main(argv=[argv[0], *rest], verbosity=2)
