#!/usr/bin/env python3
"""ktk export --to vdir of 65,534 records, each beside its floor in the same
run, by turns, the least of several runs:

- into a fresh folder, against the same cards (split from ktk's own vCard
  export) written by the floor program each beside its name, one syncfs,
  each renamed and the folder flushed once, the least that a durable export
  costs (goal: at most 1.5 times as long);
- again with nothing changed, against reading the names and sizes of the
  folder's files, the least that noticing a card changed by another program
  costs (goal: at most 3 times as long).

Fails past a goal by more than a margin for noise, or when the two folders
differ. Prints the figures in one line each.

Usage: ktk_vdir_benchmark.py KTK VDIR_FLOOR"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

RECORDS = 65534
FRESH_RUNS = 3
AGAIN_RUNS = 5
FRESH_GOAL = 1.5
AGAIN_GOAL = 3.0
MARGIN = 1.2  # noise of a shared disk beyond the goal before the benchmark fails


def database(records):
    """Records that differ, as a real address book's do."""
    lines = ["--1"]
    for number in range(2, records + 2):
        lines += ["JáN%d" % number, "KOVáč", "HLAVNá %d" % (number % 200), "ŽILINA", "SLOVENSKO", "01001",
                  "041/%07d" % number, "UčITEľ", "", "800101/0006", "MÁ PSA" if number % 3 else ""]
        lines.append("--%d" % ((number + 32768) % 65536 - 32768))
    return "".join(line + "\r\n" for line in lines).encode("cp852")


def timed(command):
    """Wall seconds of one run, and its standard error."""
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (command[0], result.stderr.decode(errors="replace")[-1000:]))
    return seconds, result.stderr.decode()


def cards_of(folder):
    return {name: (folder / name).read_bytes() for name in os.listdir(folder) if name.endswith(".vcf")}


def fresh_exports(ktk, floor, db, cards, folder):
    """The least seconds of ktk's fresh export and of the floor's, by turns."""
    best = {"ktk": None, "floor": None}
    for _ in range(FRESH_RUNS):
        for name in best:
            book = folder / name
            shutil.rmtree(book, ignore_errors=True)
            os.sync()  # what the run before left to write is no part of this one
            command = ([ktk, "export", str(db), "--to", "vdir", "-o", str(book)] if name == "ktk"
                       else [floor, "write", str(book), str(cards)])
            seconds, _ = timed(command)
            best[name] = seconds if best[name] is None else min(best[name], seconds)
    return best


def exports_again(ktk, floor, db, book):
    """The least seconds of ktk's export with nothing changed and of reading the folder, by turns."""
    best = {"ktk": None, "floor": None}
    for _ in range(AGAIN_RUNS):
        seconds, err = timed([ktk, "export", str(db), "--to", "vdir", "-o", str(book)])
        if "0 cards written, %d unchanged, 0 removed" % RECORDS not in err:
            sys.exit("the export again changed cards: " + err)
        best["ktk"] = seconds if best["ktk"] is None else min(best["ktk"], seconds)
        seconds, _ = timed([floor, "survey", str(book)])
        best["floor"] = seconds if best["floor"] is None else min(best["floor"], seconds)
    return best


def main():
    ktk, floor = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="ktk-vdir-bench-") as folder:
        folder = pathlib.Path(folder)
        db = folder / "BIG.ktk"
        db.write_bytes(database(RECORDS))
        cards = folder / "cards.vcf"
        timed([ktk, "export", str(db), "--to", "vcard", "-o", str(cards)])
        fresh = fresh_exports(ktk, floor, db, cards, folder)
        ours, theirs = cards_of(folder / "ktk"), cards_of(folder / "floor")
        if len(ours) != RECORDS or ours != theirs:
            sys.exit("ktk's folder and the floor's differ")
        again = exports_again(ktk, floor, db, folder / "ktk")
    fresh_ratio = fresh["ktk"] / fresh["floor"]
    again_ratio = again["ktk"] / again["floor"]
    print("ktk export --to vdir of %d records into a fresh folder: %.2f s, the same cards written beside their "
          "names, one syncfs, renamed: %.2f s, ratio %.2f (goal at most %.1f)"
          % (RECORDS, fresh["ktk"], fresh["floor"], fresh_ratio, FRESH_GOAL))
    print("ktk export --to vdir again, nothing changed: %.0f ms, reading the names and sizes of the folder's "
          "files: %.0f ms, ratio %.2f (goal at most %.1f)"
          % (again["ktk"] * 1000, again["floor"] * 1000, again_ratio, AGAIN_GOAL))
    if fresh_ratio > FRESH_GOAL * MARGIN or again_ratio > AGAIN_GOAL * MARGIN:
        sys.exit("past the goal")


if __name__ == "__main__":
    main()
