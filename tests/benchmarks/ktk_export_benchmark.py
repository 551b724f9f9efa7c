#!/usr/bin/env python3
"""ktk export of 65,534 records to CSV against `iconv -f CP852 -t UTF-8` of
the same file, measured in the same run (goal: at most 3 times as long), both
writing to standard output redirected to a file; ktk list of the same records
to /dev/null against iconv to /dev/null (goal: at most 1.5 times as long),
the two run by turns so that a change in the machine's load meets both; also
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


def best_by_turns(first, second, output):
    """The best of RUNS runs of each command, the two taking turns."""
    times = [(timed(first, output), timed(second, output)) for _ in range(RUNS)]
    return min(t for t, _ in times), min(t for _, t in times)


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
        out = folder / "out.csv"
        iconv = ["iconv", "-f", "CP852", "-t", "UTF-8", str(big)]
        list_seconds, iconv_null_seconds = best_by_turns([ktk, "list", str(big)], iconv, "/dev/null")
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
    ratio = ktk_seconds / iconv_seconds
    print("ktk export of %d records (%.1f MB) to CSV: %.1f ms, iconv of the same file %.1f ms, ratio %.2f "
          "(goal at most 3); with -o, flushed to disk: %.1f ms; peak memory %d KiB at 100 records, %d KiB at %d"
          % (RECORDS, size_mb, ktk_seconds * 1000, iconv_seconds * 1000, ratio, file_seconds * 1000, small_kib,
             big_kib, RECORDS))
    print("ktk list of the same records to /dev/null: %.1f ms, iconv to /dev/null %.1f ms, ratio %.2f "
          "(goal at most 1.5)" % (list_seconds * 1000, iconv_null_seconds * 1000, list_seconds / iconv_null_seconds))
    if big_kib > small_kib + MEMORY_SLACK_KIB:
        sys.exit("memory grew with the file")


if __name__ == "__main__":
    main()
