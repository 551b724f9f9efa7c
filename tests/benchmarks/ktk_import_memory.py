#!/usr/bin/env python3
"""ktk import's peak memory at 1 MB and at 200 MB of input, beside grep -c
reading the same file (the floor: a program that only streams it): vCards
of contacts with photos (as phones export them), and three files that a
reader gathering its input would take in whole before its error: a vCard
without END, one value folded over 200 MB, and a CSV quote never closed.
Also the time of the 200 MB import against iconv converting the same file
from UTF-8 to UTF-8, measured in the same run.

Prints the figures in one line. A report, not a timed test: it fails only
when a program fails, or when ktk's memory grows with the file.

Usage: ktk_import_memory.py KTK PEAK_MEMORY (the launcher that reports a
command's peak memory)"""
import base64
import pathlib
import random
import subprocess
import sys
import tempfile
import time

SMALL = 1_000_000
LARGE = 200_000_000
# Memory may differ by allocator noise, not by the file.
MEMORY_SLACK_KIB = 2048


def card_with_photo(number, photo):
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nov\u00e1k;J\u00e1n %d;;;\r\nTEL;TYPE=HOME:02 111 %d\r\n"
            "ADR;TYPE=HOME:;;Dlh\u00e1 2;Nitra;;94901;SR\r\nPHOTO;ENCODING=b;TYPE=JPEG:%s\r\nEND:VCARD\r\n"
            % (number, number, photo)).encode()


def write_photos(path, size):
    raw = base64.b64encode(random.Random(1).randbytes(2200)).decode()
    photo = "\r\n ".join(raw[i:i + 74] for i in range(0, len(raw), 74))
    with open(path, "wb") as out:
        number = 0
        while out.tell() < size:
            number += 1
            out.write(card_with_photo(number, photo))


def write_repeated(path, size, head, piece, tail=b""):
    with open(path, "wb") as out:
        out.write(head)
        block = piece * (1_000_000 // len(piece))
        while out.tell() < size:
            out.write(block)
        out.write(tail)


BROKEN = {
    "a vCard without END": ("vcard", b"BEGIN:VCARD\r\nVERSION:4.0\r\n", b"X-A:1\r\n"),
    "one value folded": ("vcard", b"BEGIN:VCARD\r\nVERSION:4.0\r\nNOTE:a\r\n", b" " + b"y" * 999 + b"\r\n"),
    "a CSV quote never closed": ("csv", b"Meno\r\n\"", b"z" * 999 + b"\r\n"),
}


def measured(launcher, command, expected_code):
    """(peak KiB, wall seconds) of one run."""
    start = time.perf_counter()
    result = subprocess.run([launcher, *command], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
    seconds = time.perf_counter() - start
    err = result.stderr.decode(errors="replace")
    if result.returncode != expected_code:
        sys.exit("%s ended with %d, not %d: %s" % (" ".join(command[:2]), result.returncode, expected_code,
                                                 err[-1000:]))
    return int(err.splitlines()[-1]), seconds


def import_peak(ktk, launcher, folder, form, source, expected_code):
    database = folder / "A.ktk"
    database.write_bytes(b"--1\r\n")
    return measured(launcher, [ktk, "import", str(database), "--from", form, str(source)], expected_code)


def main():
    ktk, launcher = sys.argv[1], sys.argv[2]
    figures = []
    grown = []
    with tempfile.TemporaryDirectory(prefix="ktk-memory-") as folder:
        folder = pathlib.Path(folder)
        source = folder / "in.vcf"
        write_photos(source, SMALL)
        small_kib, _ = import_peak(ktk, launcher, folder, "vcard", source, 0)
        write_photos(source, LARGE)
        large_kib, ktk_seconds = import_peak(ktk, launcher, folder, "vcard", source, 0)
        grep_kib, _ = measured(launcher, ["grep", "-c", "BEGIN:VCARD", str(source)], 0)
        iconv_seconds = measured(launcher, ["iconv", "-f", "UTF-8", "-t", "UTF-8", "-o", "/dev/null", str(source)],
                                 0)[1]
        figures.append("vCards with photos: %d KiB at 1 MB, %d KiB at 200 MB (grep -c %d KiB); 200 MB in %.2f s, "
                       "iconv %.2f s, ratio %.2f" % (small_kib, large_kib, grep_kib, ktk_seconds, iconv_seconds,
                                                     ktk_seconds / iconv_seconds))
        if large_kib > small_kib + MEMORY_SLACK_KIB:
            grown.append("vCards with photos")
        for title, (form, head, piece) in BROKEN.items():
            peaks = []
            for size in (SMALL, LARGE):
                source = folder / ("in." + form)
                write_repeated(source, size, head, piece)
                peaks.append(import_peak(ktk, launcher, folder, form, source, 2)[0])
            figures.append("%s: %d KiB at 1 MB, %d KiB at 200 MB" % (title, peaks[0], peaks[1]))
            if peaks[1] > peaks[0] + MEMORY_SLACK_KIB:
                grown.append(title)
            source.unlink()
    print("ktk import peak memory: " + "; ".join(figures))
    if grown:
        sys.exit("memory grew with the file: " + ", ".join(grown))


if __name__ == "__main__":
    main()
