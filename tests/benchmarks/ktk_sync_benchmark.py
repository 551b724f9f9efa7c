#!/usr/bin/env python3
"""ktk sync against vdirsyncer, on the same Radicale in the same run:
- a first sync of 5,000 cards from the server into an empty database (ktk)
  or an empty folder (vdirsyncer), each from a book of its own holding the
  same cards;
- a sync with nothing to do, and the requests ktk sends for it (at most two
  after discovery);
- a first sync of 500 records up into an empty book (Radicale's PUT grows
  slower with the book, so 5,000 take minutes for either: set
  KTK_SYNC_BENCH_UPLOADED=5000 to measure them);
- ktk's peak memory at 100 and at 5,000 cards (and vdirsyncer's at 5,000);
- the local CPU a card of a sync with nothing to do (ktk's own user and
  system time at 5,000 cards beyond that at 100), beside that of a find
  that reads the whole database once and matches nothing;
- the size of the state beside the database's.

Prints the figures in one line. A report, not a timed test: it fails only
when a program fails, when a no-change sync sends more than two requests
or changes any file beside the database (its inode, modification time or
size, or a file made), when the peak memory of a first sync or of a sync
with nothing to do at 5,000 cards is more than 256 bytes a card over that
of a first sync at 100 (ktk keeps the cards, records and state entries on
disk and holds only a few fixed-size facts of each in memory: their places
and hashes, and the change planned), when a sync with nothing to do takes
more than 5 us of CPU a card, or when the state is larger than the
database.

Usage: ktk_sync_benchmark.py KTK PEAK_MEMORY"""
import json
import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "ktk" / "sync"))
import dav_servers  # noqa: E402

CARDS = 5000
UPLOADED = int(os.environ.get("KTK_SYNC_BENCH_UPLOADED", 500))
SMALL = 100
RUNS = 3
BYTES_PER_CARD = 256
CPU_US_PER_CARD = 5.0


def card(i):
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c%05d\r\nFN:Osoba Cislo%05d\r\nN:Cislo%05d;Osoba;;;\r\n"
            "ADR;TYPE=home:;;Hlavna %d;Mesto;;01001;SR\r\nTEL;TYPE=home:0905 %05d\r\nNOTE:id-%d\r\nEND:VCARD\r\n"
            % (i, i, i, i, i, i))


def seed(server, book, count):
    """A book holding `count` cards, put straight into Radicale's storage,
    and read once so that Radicale's caches are warm for whoever comes first."""
    folder = server.storage / "collection-root" / server.user / book
    folder.mkdir(parents=True)
    (folder / ".Radicale.props").write_text(json.dumps({"tag": "VADDRESSBOOK"}))
    for i in range(count):
        (folder / ("c%05d.vcf" % i)).write_text(card(i), newline="")
    url = server.book_url(book)
    request = urllib.request.Request(url, method="PROPFIND", headers={"Depth": "1"})
    request.add_header("Authorization", "Basic " + __import__("base64").b64encode(
        ("%s:%s" % (server.user, server.password)).encode()).decode())
    urllib.request.urlopen(request, timeout=600).close()
    return url


def per_card(kib, small_kib):
    """Bytes a card that a run at CARDS took beyond one at SMALL."""
    return (kib - small_kib) * 1024.0 / (CARDS - SMALL)


def timed(command, env, launcher=None):
    """Wall seconds and peak KiB (with the launcher) of one run."""
    start = time.perf_counter()
    result = subprocess.run(([launcher] if launcher else []) + command, capture_output=True, text=True,
                            timeout=1200, env=env)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("%s failed (%d): %s%s" % (command[0], result.returncode, result.stdout[-1000:],
                                           result.stderr[-1000:]))
    kib = int(result.stderr.strip().splitlines()[-1]) if launcher else 0
    return seconds, kib


def cpu_seconds(command, env, codes=(0,)):
    """The user and system seconds of one run, its children's included (in
    microseconds, where os.times counts in clock ticks of 10 ms)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(command, capture_output=True, text=True, timeout=1200, env=env)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode not in codes:
        sys.exit("%s failed (%d): %s%s" % (command[0], result.returncode, result.stdout[-1000:],
                                           result.stderr[-1000:]))
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def least_cpu_per_card(command, env, small_command, codes=(0,)):
    """Microseconds of CPU a card at CARDS beyond SMALL, each the least of RUNS runs."""
    big = min(cpu_seconds(command, env, codes) for _ in range(RUNS))
    small = min(cpu_seconds(small_command, env, codes) for _ in range(RUNS))
    return (big - small) * 1e6 / (CARDS - SMALL)


def files_beside(database):
    """Each file in the database's folder: its inode, modification time and size."""
    return {path.name: (path.stat().st_ino, path.stat().st_mtime_ns, path.stat().st_size)
            for path in database.parent.iterdir() if path.is_file()}


def ktk_first(ktk, launcher, folder, server, url, env, name, records=b"--1\r\n"):
    database = folder / name
    database.write_bytes(records)
    return timed([ktk, "sync", str(database), "--url", url, "--user", server.user], env, launcher), database


def phone_for(folder, server, url):
    phone = dav_servers.Phone(folder, server, url)
    phone._run(["vdirsyncer", "-c", str(phone.config), "discover"])
    return phone


def main():
    ktk, launcher = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="ktk-sync-bench-") as folder:
        folder = pathlib.Path(folder)
        server = dav_servers.Radicale(folder / "radicale")
        server.prepare()
        server.start()
        try:
            env = dict(os.environ, KTK_PASSWORD=server.password, HOME=str(folder))
            # A first sync up into an empty book, on a server that holds nothing else yet.
            records = ["--1"]
            for i in range(UPLOADED):
                records += ["OSOBA", "CISLO%05d" % i, "HLAVNA %d" % i, "MESTO", "SR", "01001", "0905 %05d" % i,
                            "", "", "", "ID-%d" % i, "--%d" % (i + 2)]
            up_book = server.make_book("up")
            (ktk_up, _), _ = ktk_first(ktk, launcher, folder, server, up_book, env, "UP.ktk",
                                       "".join(line + "\r\n" for line in records).encode("cp852"))
            uploader = phone_for(folder / "uploader", server, server.make_book("vdir-up"))
            for i in range(UPLOADED):
                (uploader.cards / ("u%05d.vcf" % i)).write_text(card(i).replace("UID:c", "UID:u"), newline="")
            vdir_up, _ = timed(["vdirsyncer", "-c", str(uploader.config), "sync"],
                               dict(env, HOME=str(uploader.folder)))

            ktk_book = seed(server, "ktk", CARDS)
            vdir_book = seed(server, "vdir", CARDS)
            small_book = seed(server, "small", SMALL)

            # A first sync down from the server, each time into a new
            # database. Peak memory varies from run to run by a few hundred
            # KiB (pages the libraries touch, the allocator's arenas), as much
            # as 5,000 cards may add: each size takes the least of RUNS runs.
            downs = [ktk_first(ktk, launcher, folder, server, ktk_book, env, "BIG%d.ktk" % run) for run in range(RUNS)]
            ktk_down = min(measured[0] for measured, _ in downs)
            big_kib = min(measured[1] for measured, _ in downs)
            database = downs[0][1]
            for _, each in downs:
                if each.read_bytes().count(b"\r\n") != 1 + 12 * CARDS:
                    sys.exit("ktk's database does not hold the %d cards" % CARDS)
            phone = phone_for(folder / "phone", server, vdir_book)
            vdir_down, vdir_kib = timed(["vdirsyncer", "-c", str(phone.config), "sync"],
                                        dict(env, HOME=str(phone.folder)), launcher)
            if len(phone.card_files()) != CARDS:
                sys.exit("vdirsyncer's folder does not hold the %d cards" % CARDS)
            smalls = [ktk_first(ktk, launcher, folder, server, small_book, env, "SMALL%d.ktk" % run)
                      for run in range(RUNS)]
            small_kib = min(measured[1] for measured, _ in smalls)
            small_database = smalls[0][1]

            # Nothing to do.
            state = database.parent / (database.name + ".sync")
            state_ratio = state.stat().st_size / database.stat().st_size
            untouched = files_beside(database)
            logged = len(server.requests_logged())
            ktk_again = min(timed([ktk, "sync", str(database)], env)[0] for _ in range(RUNS))
            requests = (len(server.requests_logged()) - logged) / RUNS
            again_kib = min(timed([ktk, "sync", str(database)], env, launcher)[1] for _ in range(RUNS))
            again_us = least_cpu_per_card([ktk, "sync", str(database)], env, [ktk, "sync", str(small_database)])
            after = files_beside(database)
            touched = sorted(name for name in set(untouched) | set(after) if untouched.get(name) != after.get(name))
            find_us = least_cpu_per_card([ktk, "find", str(database), "NIKTO"], env,
                                         [ktk, "find", str(small_database), "NIKTO"], codes=(1,))
            vdir_again = timed(["vdirsyncer", "-c", str(phone.config), "sync"], dict(env, HOME=str(phone.folder)))[0]

        finally:
            server.stop()
    print("ktk sync with Radicale, against vdirsyncer in the same run: first sync of %d cards down %.2f s "
          "(vdirsyncer %.2f s, ratio %.2f); nothing to do %.3f s in %.0f request(s) (vdirsyncer %.2f s, ratio "
          "%.2f); first sync of %d records up %.2f s (vdirsyncer %.2f s, ratio %.2f); peak memory %d KiB at %d "
          "cards, %d KiB at %d (%d KiB with nothing to do; %.0f and %.0f bytes a card more than at %d; vdirsyncer "
          "%d KiB at %d)"
          % (CARDS, ktk_down, vdir_down, ktk_down / vdir_down, ktk_again, requests, vdir_again,
             ktk_again / vdir_again, UPLOADED, ktk_up, vdir_up, ktk_up / vdir_up, small_kib, SMALL, big_kib, CARDS,
             again_kib, per_card(big_kib, small_kib), per_card(again_kib, small_kib), SMALL, vdir_kib, CARDS)
          + "; with nothing to do %.2f us of CPU a card (a find reading the database %.2f us, ratio %.2f; goal "
          "%.0f us); state %.2f x the database's size; files beside the database changed by it: %s"
          % (again_us, find_us, again_us / find_us if find_us > 0 else 0, CPU_US_PER_CARD, state_ratio,
             ", ".join(touched) or "none"))
    if requests > 2:
        sys.exit("a sync with nothing to do sent %.1f requests" % requests)
    if touched:
        sys.exit("a sync with nothing to do changed %s" % ", ".join(touched))
    if again_us > CPU_US_PER_CARD:
        sys.exit("a sync with nothing to do took %.2f us of CPU a card" % again_us)
    if state_ratio > 1:
        sys.exit("the state is %.2f x the database's size" % state_ratio)
    for what, kib in (("a first sync", big_kib), ("a sync with nothing to do", again_kib)):
        if per_card(kib, small_kib) > BYTES_PER_CARD:
            sys.exit("the peak memory of %s grew by more than %d bytes a card" % (what, BYTES_PER_CARD))


if __name__ == "__main__":
    main()
