#!/usr/bin/env python3
"""ktk's readers on 65,534 varied records, each against its floor measured
in the same run, by turns, the least of several runs of each:

- find of a word that one record holds, against grep -c -F -i of it;
- export to vCard, against iconv -f CP852 -t UTF-8 of the database;
- import of that vCard file into an empty database, against iconv of the
  file to CP852;
- import of the CSV export the same way, against iconv of the CSV;
- list --sort name's peak memory, against list's.

Prints each figure beside its floor and its goal. Fails when a program
fails, when an output is not what it must be, or when a ratio passes its
limit: the goal with a margin for the noise of a loaded machine, or, for a
reader not yet brought to its goal, a ceiling that keeps it from growing
slower than it is.

Usage: ktk_read_benchmark.py KTK PEAK_MEMORY (the launcher that reports a
command's peak memory)"""
import pathlib
import random
import subprocess
import sys
import tempfile
import time

RUNS = 7
RECORDS = 65534
# How far past its goal a ratio may go before it fails: timings of a few
# milliseconds on a shared machine.
NOISE = 1.25
# name: (goal, limit) -- the limit is the goal with the noise margin, or the
# ceiling of a reader that has not yet reached its goal.
GOALS = {
    "find": (1.5, 1.5 * NOISE),
    # Not yet at their goals: ceilings a quarter above their ratios today.
    "export vcard": (2.0, 5.3),
    "import vcard": (3.0, 7.0),
    "import csv": (3.0, 6.5),
    "list --sort memory": (2.0, 2.0 * NOISE),
}
WORD = "Zvolenska"

FIRST = ["Ján", "Peter", "Mária", "Zuzana", "Ľubomír", "Štefan", "Eva", "Anna", "Jozef", "Katarína", "Ondrej"]
LAST = ["Kováč", "Novák", "Horváth", "Varga", "Tóth", "Nagy", "Baláž", "Molnár", "Šimko", "Lukáč", "Ďurica"]
TOWNS = ["Žilina", "Bratislava", "Košice", "Prešov", "Nitra", "Trnava", "Banská Bystrica", "Martin", "Poprad"]
STREETS = ["Hlavná", "Dlhá", "Krátka", "Mierová", "Štúrova", "Nová", "Záhradná", "Školská"]
JOBS = ["učiteľ", "lekár", "inžinier", "predavač", "vodič", "", "účtovník", "programátor"]
NOTES = ["", "Má psa, \"Bobik\"", "kamarát zo školy; volať večer", ""]


def database(records):
    """A database of `records` people of their own; the middle one's notes
    hold WORD."""
    rng = random.Random(7)
    lines = ["--1"]
    for number in range(2, records + 2):
        lines += [rng.choice(FIRST), rng.choice(LAST), "%s %d" % (rng.choice(STREETS), rng.randint(1, 200)),
                  rng.choice(TOWNS), "Slovensko", "%05d" % rng.randint(1000, 99999),
                  "0%d/%07d" % (rng.randint(2, 99), rng.randint(0, 9999999)), rng.choice(JOBS),
                  "09%02d %03d %03d" % (rng.randint(0, 99), rng.randint(0, 999), rng.randint(0, 999)),
                  "%02d%02d%02d/%04d" % (rng.randint(40, 99), rng.randint(1, 12), rng.randint(1, 28),
                                         rng.randint(0, 9999)),
                  WORD if number == records // 2 else rng.choice(NOTES)]
        lines.append("--%d" % ((number + 32768) % 65536 - 32768))
    return "".join(line + "\r\n" for line in lines).encode("cp852")


def run(command, output, before=None):
    """Wall seconds of one run of `command` with standard output to the file
    `output`, after `before()` (not timed)."""
    if before is not None:
        before()
    with open(output, "wb") as out:
        start = time.perf_counter()
        result = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, timeout=300)
        seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (" ".join(command), result.stderr.decode(errors="replace")[-1000:]))
    return seconds


def least_by_turns(commands):
    """name: (command, output, before) -> name: least seconds of RUNS runs,
    the commands taking turns so that a change in the machine's load meets
    each."""
    least = {}
    for _ in range(RUNS):
        for name, (command, output, before) in commands.items():
            seconds = run(command, output, before)
            least[name] = min(least.get(name, seconds), seconds)
    return least


def peak_kib(launcher, command):
    result = subprocess.run([launcher, *command], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (" ".join(command), result.stderr.decode(errors="replace")[-1000:]))
    return int(result.stderr.decode().splitlines()[-1])


def main():
    ktk, launcher = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="ktk-read-bench-") as folder:
        folder = pathlib.Path(folder)
        book = folder / "BOOK.ktk"
        book.write_bytes(database(RECORDS))
        vcf, csv = folder / "book.vcf", folder / "book.csv"
        run([ktk, "export", str(book), "--to", "vcard"], vcf)
        run([ktk, "export", str(book), "--to", "csv"], csv)
        into = folder / "INTO.ktk"
        stored = folder / "stored"

        def empty_database():
            for old in folder.glob("INTO.*"):
                old.unlink()
            into.write_bytes(b"--1\r\n")

        null = pathlib.Path("/dev/null")
        found = folder / "found"
        least = least_by_turns({
            "grep": (["grep", "-c", "-F", "-i", WORD, str(book)], found, None),
            "find": ([ktk, "find", str(book), WORD], found, None),
            "iconv to UTF-8": (["iconv", "-f", "CP852", "-t", "UTF-8", str(book)], null, None),
            "export vcard": ([ktk, "export", str(book), "--to", "vcard"], null, None),
            "iconv of the vCards": (["iconv", "-f", "UTF-8", "-t", "CP852", str(vcf)], stored, None),
            "import vcard": ([ktk, "import", str(into), "--from", "vcard", str(vcf)], null, empty_database),
            "iconv of the CSV": (["iconv", "-f", "UTF-8", "-t", "CP852", str(csv)], stored, None),
            "import csv": ([ktk, "import", str(into), "--from", "csv", str(csv)], null, empty_database),
        })
        if found.read_bytes().count(WORD.encode()) != 1:
            sys.exit("find gave no single record: %r" % found.read_bytes()[:500])
        imported = into.read_bytes()
        if imported.count(b"\r\n--") != RECORDS or WORD.upper().encode() not in imported:
            sys.exit("the CSV import does not hold the %d records" % RECORDS)
        list_kib = min(peak_kib(launcher, [ktk, "list", str(book)]) for _ in range(3))
        sorted_kib = min(peak_kib(launcher, [ktk, "list", str(book), "--sort", "name"]) for _ in range(3))
    figures = {
        "find": (least["find"], least["grep"], "grep -c -F -i"),
        "export vcard": (least["export vcard"], least["iconv to UTF-8"], "iconv"),
        "import vcard": (least["import vcard"], least["iconv of the vCards"], "iconv"),
        "import csv": (least["import csv"], least["iconv of the CSV"], "iconv"),
    }
    failed = []
    for name, (seconds, floor, what) in figures.items():
        goal, limit = GOALS[name]
        ratio = seconds / floor
        print("ktk %s of %d records: %.1f ms, %s %.1f ms, ratio %.2f (goal at most %.1f, fails past %.1f)"
              % (name, RECORDS, seconds * 1000, what, floor * 1000, ratio, goal, limit))
        if ratio > limit:
            failed.append(name)
    goal, limit = GOALS["list --sort memory"]
    ratio = sorted_kib / list_kib
    print("ktk list --sort name of %d records: peak memory %d KiB, list's %d KiB, ratio %.2f (goal at most %.1f, "
          "fails past %.1f)" % (RECORDS, sorted_kib, list_kib, ratio, goal, limit))
    if ratio > limit:
        failed.append("list --sort memory")
    if failed:
        sys.exit("past the limit: " + ", ".join(failed))


if __name__ == "__main__":
    main()
