#!/usr/bin/env python3
"""Checks the man pages: groff (-man -ww) and mandoc (-Tlint) read each one
without a warning, and each has the header and the sections a user looks
for.

Usage: check_man_pages.py PAGE...; exit code 0 when every page passes, 1 with
one line per fault otherwise.
"""
import os
import re
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS",
            "SEE ALSO"]
LINTERS = [["groff", "-man", "-ww", "-z"], ["mandoc", "-Tlint"]]


def faults_of(page):
    name = os.path.basename(page).removesuffix(".1")
    for linter in LINTERS:
        result = subprocess.run(linter + [page], capture_output=True, text=True, timeout=60)
        said = (result.stdout + result.stderr).strip()
        if result.returncode != 0 or said:
            yield f"{linter[0]} (exit {result.returncode}): {said}"
    with open(page, encoding="utf-8") as source:
        lines = source.read().splitlines()
    header = lines[0].split() if lines else []
    if header[:3] != [".TH", name.upper(), "1"]:
        yield f"the first line is not .TH {name.upper()} 1 ...: {lines[:1]}"
    sections = [line[4:].strip('"') for line in lines if line.startswith(".SH ")]
    missing = [section for section in SECTIONS if section not in sections]
    if missing:
        yield f"no section {', '.join(missing)}"
    after_name = lines[lines.index(".SH NAME") + 1] if ".SH NAME" in lines else ""
    if not re.match(rf"^{re.escape(name)} \\- \S", after_name):
        yield f"the NAME line is not '{name} \\- what it is': {after_name!r}"
    for option in (r"\-\-help", r"\-\-version"):
        if not any(option in line for line in lines):
            yield f"{option} is not described"


def main():
    pages = sys.argv[1:]
    if not pages:
        print("usage: check_man_pages.py PAGE...")
        return 2
    failed = False
    for page in pages:
        for fault in faults_of(page):
            print(f"{page}: {fault}")
            failed = True
    if not failed:
        print(f"{len(pages)} man pages read without a warning")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
