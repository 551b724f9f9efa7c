#!/usr/bin/env python3
"""ktk merge's preview of 65,534 records against ktk list of the same file,
measured in the same run by turns (goal: at most 5 times as long): a book of
people of many names with 500 written twice, and the hardest book for its
grouping, 65,534 records of one name in as many towns (one bucket of names,
no group). Also its peak memory at 100 records and at 65,534: a flat table
of a few dozen bytes a record, never the records themselves.

Prints the figures. Fails when a program fails, when the preview finds
other groups than the book holds, when it takes more than 5 times as long
as the list, or when its memory grows by more than 64 bytes a record for
the book of many names.

Usage: ktk_merge_benchmark.py KTK PEAK_MEMORY (the launcher that reports a
command's peak memory)"""
import pathlib
import subprocess
import sys
import tempfile
import time

from ktk_export_benchmark import peak_kib

RECORDS = 65534
TWICE = 500
RUNS = 5
GOAL = 5.0
BYTES_A_RECORD = 64

FIRST = ["JáN", "PETER", "EVA", "MáRIA", "JOZEF", "ANNA", "IVAN", "ZUZANA", "MILAN", "OľGA"]
SURNAMES = ["NOVáK", "KOVáč", "HORVáTH", "VARGA", "TóTH", "NAGY", "BALOG", "SZABó", "MOLNáR", "LUKáč"]
TOWNS = ["KOšICE", "PREšOV", "ŽILINA", "NITRA", "TRNAVA", "MARTIN", "POPRAD", "LEVICE", "SENICA", "ZVOLEN"]


def person(i):
    """One of 65,534 different people: the names of many, numbered."""
    return [FIRST[i % 10] + str(i // 1000), SURNAMES[(i // 10) % 10] + str(i % 1000), "HLAVNá %d" % (i % 90),
            TOWNS[i % 10], "SLOVENSKO", "0%04d" % (i % 10000), "09%08d" % i, "", "", "", "POZNáMKA %d" % i]


def database(records):
    lines = ["--1"]
    for number, record in enumerate(records, start=2):
        lines += record + ["--%d" % ((number + 32768) % 65536 - 32768)]
    return "".join(line + "\r\n" for line in lines).encode("cp852")


def many_names(count, twice):
    records = [person(i) for i in range(count - twice)]
    for i in range(twice):
        again = list(records[i * 97])
        again[6] = "+421 9" + again[6][2:]  # the same telephone in the other form
        again[2] = ""
        records.append(again)
    return records


def one_name(count):
    return [["JAN", "NOVAK", "", "MESTO %d" % i] + [""] * 7 for i in range(count)]


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (" ".join(command), result.stderr.decode(errors="replace")[-1000:]))
    return seconds


def best_by_turns(commands):
    best = {name: None for name in commands}
    for _ in range(RUNS):
        for name, command in commands.items():
            seconds = timed(command)
            best[name] = seconds if best[name] is None else min(best[name], seconds)
    return best


def main():
    ktk, launcher = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="ktk-merge-bench-") as folder:
        folder = pathlib.Path(folder)
        books = {"many names": folder / "MANY.ktk", "one name": folder / "ONE.ktk"}
        books["many names"].write_bytes(database(many_names(RECORDS, TWICE)))
        books["one name"].write_bytes(database(one_name(RECORDS)))
        small = folder / "SMALL.ktk"
        small.write_bytes(database(many_names(100, 1)))
        for name, book in books.items():
            told = subprocess.run([ktk, "merge", str(book)], capture_output=True, timeout=300).stderr.decode()
            wanted = "%d groups of records to merge" % TWICE if name == "many names" else "no records to merge"
            if wanted not in told:
                failures.append("%s: the preview said %r, not %r" % (name, told.strip(), wanted))
            best = best_by_turns({"merge": [ktk, "merge", str(book)], "list": [ktk, "list", str(book)]})
            ratio = best["merge"] / best["list"]
            print("ktk merge's preview of %d records (%s): %.1f ms, ktk list of the same file %.1f ms, ratio %.2f "
                  "(goal at most %g)" % (RECORDS, name, best["merge"] * 1000, best["list"] * 1000, ratio, GOAL))
            if ratio > GOAL:
                failures.append("%s: %.2f times as long as the list" % (name, ratio))
        small_kib = max(peak_kib(launcher, [ktk, "merge", str(small)]) for _ in range(3))
        for name, book in books.items():
            big_kib = max(peak_kib(launcher, [ktk, "merge", str(book)]) for _ in range(3))
            per_record = (big_kib - small_kib) * 1024 / RECORDS
            print("ktk merge's peak memory (%s): %d KiB at 100 records, %d KiB at %d, %.0f bytes a record more"
                  % (name, small_kib, big_kib, RECORDS, per_record))
            if name == "many names" and per_record > BYTES_A_RECORD:
                failures.append("memory grew by %.0f bytes a record" % per_record)
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()
