#!/usr/bin/env python3
"""ktk export of 65,534 records to CSV against `iconv -f CP852 -t UTF-8` of
the same file, measured in the same run (goal: at most 3 times as long), both
writing to standard output redirected to a file; ktk list of the same records
and its exports to vCard, CSV and JSON, each to /dev/null against iconv to
/dev/null (goal: at most 1.5 times as long), all run by turns so that a
change in the machine's load meets each; the same for a database of one
separator line, the cost of starting each program (which no reader can take
back); also
ktk writing the file itself with -o (which flushes it to disk before it
replaces the old one), and ktk's peak memory at 100 and at 65,534 records (it
must stay flat).

Prints the figures in one line. A report, not a timed test: it fails only
when a program fails, or when the memory grows with the file.

Usage: ktk_export_benchmark.py KTK PEAK_MEMORY (the launcher that reports a
command's peak memory)"""
import pathlib
import subprocess
import sys
import tempfile
import time

RUNS = 5
RECORDS = 65534
# Memory may differ by allocator noise, not by the file.
MEMORY_SLACK_KIB = 2048


def database(records):
    person = ["JáN", "KOVáč", "HLAVNá 12", "ŽILINA", "SLOVENSKO", "01001", "041/5551234", "UčITEľ",
              "041/5559876", "800101/0006", 'Má PSA, "BOBIK"']
    lines = ["--1"]
    for number in range(2, records + 2):
        lines += person + ["--%d" % ((number + 32768) % 65536 - 32768)]
    return "".join(line + "\r\n" for line in lines).encode("cp852")


def timed(command, output):
    """Wall seconds of one run with standard output to the file `output`."""
    with open(output, "wb") as out:
        start = time.perf_counter()
        result = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, timeout=300)
        seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (command[0], result.stderr.decode(errors="replace")[-1000:]))
    return seconds


def best_of(command, output):
    return min(timed(command, output) for _ in range(RUNS))


def best_of_each(commands, output, runs=RUNS):
    """The best of `runs` runs of each of the named commands, taking turns."""
    best = {name: None for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            seconds = timed(command, output)
            best[name] = seconds if best[name] is None else min(best[name], seconds)
    return best


def readers_by_turns(ktk, database):
    """ktk list and each export of `database` to /dev/null, and iconv of it."""
    commands = {"iconv": ["iconv", "-f", "CP852", "-t", "UTF-8", str(database)],
                "list": [ktk, "list", str(database)]}
    for form in ("vcard", "csv", "json"):
        commands[form] = [ktk, "export", str(database), "--to", form]
    return best_of_each(commands, "/dev/null", runs=2 * RUNS)


def peak_kib(launcher, command):
    result = subprocess.run([launcher, *command], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (command[0], result.stderr.decode(errors="replace")[-1000:]))
    return int(result.stderr.decode().splitlines()[-1])


def main():
    ktk, launcher = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="ktk-bench-") as folder:
        folder = pathlib.Path(folder)
        big = folder / "BIG.ktk"
        small = folder / "SMALL.ktk"
        big.write_bytes(database(RECORDS))
        small.write_bytes(database(100))
        empty = folder / "EMPTY.ktk"
        empty.write_bytes(database(0))
        out = folder / "out.csv"
        iconv = ["iconv", "-f", "CP852", "-t", "UTF-8", str(big)]
        iconv_seconds = best_of(iconv, out)
        ktk_seconds = best_of([ktk, "export", str(big), "--to", "csv"], out)
        rows = out.read_bytes().count(b"\r\n")
        file_seconds = best_of([ktk, "export", str(big), "--to", "csv", "-o", str(folder / "own.csv")],
                               folder / "nothing")
        if rows != RECORDS + 1:
            sys.exit("the export holds %d rows, not %d" % (rows, RECORDS + 1))
        small_kib = max(peak_kib(launcher, [ktk, "export", str(small), "--to", "csv", "-o", str(out)])
                        for _ in range(3))
        big_kib = max(peak_kib(launcher, [ktk, "export", str(big), "--to", "csv", "-o", str(out)])
                      for _ in range(3))
        size_mb = big.stat().st_size / 1e6
        readers = readers_by_turns(ktk, big)
        starts = readers_by_turns(ktk, empty)
    ratio = ktk_seconds / iconv_seconds
    print("ktk export of %d records (%.1f MB) to CSV: %.1f ms, iconv of the same file %.1f ms, ratio %.2f "
          "(goal at most 3); with -o, flushed to disk: %.1f ms; peak memory %d KiB at 100 records, %d KiB at %d"
          % (RECORDS, size_mb, ktk_seconds * 1000, iconv_seconds * 1000, ratio, file_seconds * 1000, small_kib,
             big_kib, RECORDS))
    for name, what in (("list", "list"), ("vcard", "export to vCard"), ("csv", "export to CSV"),
                       ("json", "export to JSON")):
        print("ktk %s of the same records to /dev/null: %.1f ms, ratio %.2f to iconv's %.1f ms (goal at most "
              "1.5); of one separator line: %.1f ms against iconv's %.1f ms"
              % (what, readers[name] * 1000, readers[name] / readers["iconv"], readers["iconv"] * 1000,
                 starts[name] * 1000, starts["iconv"] * 1000))
    if big_kib > small_kib + MEMORY_SLACK_KIB:
        sys.exit("memory grew with the file")


if __name__ == "__main__":
    main()
