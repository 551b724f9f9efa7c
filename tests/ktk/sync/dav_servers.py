"""Real CardDAV servers and the programs that stand for a phone, started for a
test and stopped by it: Radicale (plain htpasswd authentication) and
Xandikos, each on a free port of 127.0.0.1 with its storage in a temporary
folder, and vdirsyncer syncing a book into a folder that khard reads and
edits.

Every wait is a bounded number of attempts that fails with the program's
own log; every process is stopped by its id.
"""
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request

USER = "anna"
PASSWORD = "tajne-heslo"
# A second user of Radicale, with the same password, who never has a book
# until a test makes one.
NEW_USER = "eva"
# How often a server is asked whether it answers yet, and how long to sleep
# between two questions: 400 attempts of at most 25 ms, 10 s in all.
READY_ATTEMPTS = 400
READY_PAUSE = 0.025
STOP_SECONDS = 10
# Radicale's log line for each request it receives.
REQUEST_LINE = re.compile(r"\] ([A-Z]+) request for '([^']*)'.* received from ")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listening_sockets(port):
    """Inodes of the sockets that listen on `port` (IPv4 or IPv6)."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as listing:
                rows = listing.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            # local address "ADDR:PORT" in hexadecimal, state 0A is LISTEN
            if fields[3] == "0A" and int(fields[1].rsplit(":", 1)[1], 16) == port:
                inodes.add(fields[9])
    return inodes


def listens_on(pid, port):
    """Whether process `pid` itself holds a socket listening on `port`:
    another program that took the port in the meantime answers as well."""
    inodes = listening_sockets(port)
    try:
        descriptors = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return False
    for descriptor in descriptors:
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, descriptor))
        except OSError:
            continue
        if target.startswith("socket:[") and target[len("socket:["):-1] in inodes:
            return True
    return False


def _log_text(path, limit=4000):
    try:
        return path.read_text(errors="replace")[-limit:]
    except OSError:
        return "(no log)"


def stop_process(process):
    """Ends a process we started: SIGTERM, then SIGKILL, waiting each time."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=STOP_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=STOP_SECONDS)


class Server:
    """A server process with its folder, port and log."""
    name = "server"

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.log = self.folder / "server.log"
        self.process = None
        self.port = None

    # What each kind of server fills in.
    def command(self):
        raise NotImplementedError

    def prepare(self):
        pass

    @property
    def url(self):
        return "http://127.0.0.1:%d/" % self.port

    def start(self):
        self.prepare()
        # A port found free may be taken before the server binds it (by a
        # test beside this one, or as the local end of a connection): a
        # server that ends at once is started again on another port, and
        # the server counts as started only once it listens itself.
        for _ in range(5):
            self.port = free_port()
            with open(self.log, "ab") as log:
                self.process = subprocess.Popen(self.command(), stdout=log, stderr=subprocess.STDOUT,
                                                cwd=self.folder, start_new_session=True)
            if self._wait_until_answering():
                return self
            if self.process.poll() is None:
                break
        log = _log_text(self.log)
        self.stop()
        raise AssertionError("%s did not start answering on port %s; its log:\n%s" % (self.name, self.port, log))

    def _wait_until_answering(self):
        # Listening is enough: what connects meanwhile waits to be accepted.
        for _ in range(READY_ATTEMPTS):
            if self.process.poll() is not None:
                return False
            if listens_on(self.process.pid, self.port):
                return True
            time.sleep(READY_PAUSE)
        return False

    def stop(self):
        if self.process is not None:
            stop_process(self.process)

    def pause(self):
        os.kill(self.process.pid, signal.SIGSTOP)

    def resume(self):
        os.kill(self.process.pid, signal.SIGCONT)

    def log_text(self):
        return _log_text(self.log, 100000)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


class Radicale(Server):
    name = "Radicale"
    user = USER
    password = PASSWORD
    authenticates = True

    def prepare(self):
        self.storage = self.folder / "collections"
        (self.folder / "users").write_text("%s:%s\n%s:%s\n" % (self.user, self.password, NEW_USER, self.password))
        self.config = self.folder / "config"

    def command(self):
        self.config.write_text(
            "[server]\nhosts = 127.0.0.1:%d\n"
            "[auth]\ntype = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = plain\ndelay = 0\n"
            "[storage]\nfilesystem_folder = %s\n"
            "[rights]\ntype = owner_only\n"
            "[web]\ntype = none\n"
            "[logging]\nlevel = info\nmask_passwords = True\n"
            % (self.port, self.folder / "users", self.storage))
        return ["radicale", "--config", str(self.config)]

    def book_url(self, book="kontakty"):
        return "%s%s/%s/" % (self.url, self.user, book)

    def make_book(self, book="kontakty", name=None):
        """An address book in the storage, as MKCOL would make it."""
        folder = self.storage / "collection-root" / self.user / book
        folder.mkdir(parents=True, exist_ok=True)
        props = {"tag": "VADDRESSBOOK"}
        if name is not None:
            props["D:displayname"] = name
        (folder / ".Radicale.props").write_text(json.dumps(props))
        return self.book_url(book)

    def requests_logged(self):
        """The requests the server has logged, as (method, path)."""
        return REQUEST_LINE.findall(self.log.read_text(errors="replace"))


def make_certificates(folder):
    """A CA of the test's own and a server certificate for 127.0.0.1 signed
    by it (openssl, in `folder`): ca.pem, server.pem, server.key. No system
    store knows the CA."""
    folder = pathlib.Path(folder)
    names = {"ca_key": folder / "ca.key", "ca": folder / "ca.pem", "key": folder / "server.key",
             "request": folder / "server.csr", "certificate": folder / "server.pem", "extensions": folder / "server.ext"}
    names["extensions"].write_text("subjectAltName = IP:127.0.0.1\nbasicConstraints = CA:FALSE\n"
                                   "extendedKeyUsage = serverAuth\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    steps = [
        ["openssl", "req", "-x509", *ec, "-keyout", names["ca_key"], "-out", names["ca"], "-days", "2",
         "-subj", "/CN=ktk test CA", "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign"],
        ["openssl", "req", *ec, "-keyout", names["key"], "-out", names["request"], "-subj", "/CN=127.0.0.1"],
        ["openssl", "x509", "-req", "-in", names["request"], "-CA", names["ca"], "-CAkey", names["ca_key"],
         "-CAcreateserial", "-out", names["certificate"], "-days", "2", "-extfile", names["extensions"]],
    ]
    for step in steps:
        result = subprocess.run([str(part) for part in step], capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise AssertionError("%s failed:\n%s" % (" ".join(map(str, step[:3])), result.stderr[-2000:]))
    return names


class RadicaleTls(Radicale):
    """Radicale serving HTTPS only, with a certificate for 127.0.0.1 from a
    CA made for the test (`ca`, a PEM file)."""
    name = "Radicale with TLS"

    def prepare(self):
        super().prepare()
        if not (self.folder / "ca.pem").exists():
            make_certificates(self.folder)
        self.ca = self.folder / "ca.pem"

    def command(self):
        command = super().command()
        self.config.write_text(self.config.read_text().replace(
            "[server]\n", "[server]\nssl = True\ncertificate = %s\nkey = %s\n"
            % (self.folder / "server.pem", self.folder / "server.key"), 1))
        return command

    @property
    def url(self):
        return "https://127.0.0.1:%d/" % self.port


class Xandikos(Server):
    name = "Xandikos"
    user = "user"
    password = None
    authenticates = False

    def command(self):
        return ["xandikos", "-d", str(self.folder / "root"), "--defaults", "-l", "127.0.0.1", "-p", str(self.port)]

    def book_url(self, book="contacts/addressbook"):
        return "%s%s/%s/" % (self.url, self.user, book)

    def make_book(self, book="contacts/addressbook", name=None):
        """Xandikos makes its default book itself; another is made with MKCOL."""
        if book != "contacts/addressbook":
            body = ('<?xml version="1.0"?><d:mkcol xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">'
                    '<d:set><d:prop><d:resourcetype><d:collection/><c:addressbook/></d:resourcetype>'
                    '%s</d:prop></d:set></d:mkcol>' % ("<d:displayname>%s</d:displayname>" % name if name else ""))
            request = urllib.request.Request(self.book_url(book), data=body.encode(), method="MKCOL",
                                             headers={"Content-Type": "application/xml"})
            urllib.request.urlopen(request, timeout=30).close()
        return self.book_url(book)


SERVERS = {"radicale": Radicale, "xandikos": Xandikos}


# ---- The phone: vdirsyncer into a folder that khard reads ----------------------------

class Phone:
    """vdirsyncer keeping a folder of .vcf files in step with one book, and
    khard reading and editing that folder."""

    def __init__(self, folder, server, book_url):
        self.folder = pathlib.Path(folder)
        self.cards = self.folder / "cards"
        self.cards.mkdir(parents=True, exist_ok=True)
        self.status = self.folder / "status"
        self.config = self.folder / "vdirsyncer.conf"
        password = ('password = "%s"\n' % server.password) if server.password else ""
        user = ('username = "%s"\n' % server.user) if server.authenticates else ""
        self.config.write_text(
            "[general]\nstatus_path = \"%s\"\n\n"
            "[pair phone]\na = \"local\"\nb = \"server\"\ncollections = null\nconflict_resolution = \"b wins\"\n\n"
            "[storage local]\ntype = \"filesystem\"\npath = \"%s\"\nfileext = \".vcf\"\n\n"
            "[storage server]\ntype = \"carddav\"\nurl = \"%s\"\n%s%s"
            % (self.status, self.cards, book_url, user, password))
        self.khard_config = self.folder / "khard.conf"
        self.khard_config.write_text(
            "[addressbooks]\n[[phone]]\npath = %s\n\n[general]\ndefault_action = list\neditor = true\n"
            "merge_editor = true\n\n[contact table]\ndisplay = first_name\nshow_uids = yes\n" % self.cards)

    def _run(self, command, timeout=300, check=True):
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                                env=dict(os.environ, HOME=str(self.folder)))
        if check and result.returncode != 0:
            raise AssertionError("%s failed (%d):\n%s\n%s" % (command[0], result.returncode, result.stdout[-3000:],
                                                             result.stderr[-3000:]))
        return result

    def sync(self, *options, check=True):
        """vdirsyncer discover (once) and sync."""
        if not self.status.exists():
            self._run(["vdirsyncer", "-c", str(self.config), "discover"], check=check)
        return self._run(["vdirsyncer", "-c", str(self.config), "sync", *options], check=check)

    def khard(self, *args, check=True):
        return self._run(["khard", "-c", str(self.khard_config), *args], check=check)

    def contacts(self):
        """What khard shows of every card: its YAML form, by UID."""
        listed = self.khard("list", "--parsable", check=False)
        shown = {}
        for line in listed.stdout.splitlines():
            uid = line.split("\t")[0]
            if uid:
                shown[uid] = self.khard("show", "--format", "yaml", "uid:" + uid).stdout
        return shown

    def card_files(self):
        return sorted(self.cards.glob("*.vcf"))
