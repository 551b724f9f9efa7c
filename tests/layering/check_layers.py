#!/usr/bin/env python3
"""Checks that every #include in the programs and the platform crosses only
the seams listed below, and that the libraries of terminals, sound, windows,
HTTP, XML and the operating system are included only where their devices
live.

Usage: check_layers.py [--root REPO]; exit code 0 when every include is
allowed, 1 with one line per offending include otherwise. The table itself
must run one way: a circle in it (units that may include each other) fails
before any include is read.
"""
import argparse
import pathlib
import re
import sys

# What each unit may include of the project, beside its own headers: a folder
# ("console/") for any of its headers, or one header ("console/pc.h"). A unit
# is a folder under platform/ or ktk/, or a program's folder. Entries keyed by a file
# hold for that file on top of its unit's.
ALLOWED = {
    # Shared by both sides' terminal devices.
    "platform/terminal_guard": [],
    # Shared by both sides' SDL devices: what the libraries print kept off
    # the terminal.
    "platform/quiet_stderr": [],
    # The address book's side.
    "platform/console_interfaces": [],
    "platform/console": ["platform/console_interfaces/"],
    "platform/dos_files": [],
    "platform/codepage": [],
    "platform/terminal": ["platform/console_interfaces/", "platform/codepage/",
                          "platform/terminal_guard/"],
    "platform/pc_sdl": ["platform/console_interfaces/", "platform/quiet_stderr/"],
    "platform/kartoteka_wiring": ["platform/console/", "platform/console_interfaces/",
                                  "platform/terminal/", "platform/pc_sdl/"],
    # The address book's file formats, shared by both programs that read them.
    "book_files": ["platform/dos_files/dos_files.h"],
    "addressbook": ["book_files/", "platform/console/console.h", "platform/console/pc.h",
                    "platform/dos_files/dos_files.h", "platform/dos_files/file_lock.h"],
    "addressbook/main.cpp": ["platform/kartoteka_wiring/kartoteka_wiring.h"],
    # ktk, the address book's files from the command line: the same file layer
    # and code page, and the width of the terminal it prints to.
    "platform/terminal_width": [],
    # HTTP (libcurl) and XML (libxml2) for ktk's sync with a CardDAV server.
    "platform/http": [],
    "platform/xml": [],
    # ktk's texts: code page 852 and UTF-8, its messages and its printing.
    "ktk/text": ["platform/dos_files/dos_files.h", "platform/dos_files/file_copies.h",
                 "platform/dos_files/file_lock.h", "platform/codepage/cp852.h", "platform/codepage/charsets.h",
                 "platform/terminal_width/terminal_width.h"],
    # ktk's database: records as stored, the database read and written whole
    # through the file layer, konfig.dtb.
    "ktk/database": ["ktk/text/", "book_files/", "platform/dos_files/dos_files.h",
                     "platform/dos_files/line_survey.h", "platform/dos_files/file_lock.h",
                     "platform/dos_files/file_copies.h", "platform/dos_files/file_facts.h",
                     "platform/dos_files/temporary_copies.h", "platform/dos_files/folder_entries.h"],
    # ktk's formats: vCard, CSV and JSON, the contacts they hold.
    "ktk/formats": ["ktk/text/", "ktk/database/stored_record.h", "book_files/", "platform/codepage/charsets.h",
                    "platform/codepage/charset_stream.h"],
    # ktk's CardDAV client: the only part of ktk that speaks HTTP and XML.
    "ktk/carddav": ["ktk/text/", "platform/http/http_client.h", "platform/http/urls.h",
                    "platform/xml/xml_reader.h", "platform/xml/xml_writer.h"],
    # ktk's sync state: the file that pairs records with cards, shared by
    # sync with export, edit and delete.
    "ktk/sync_state": ["ktk/text/", "ktk/database/", "platform/dos_files/dos_files.h",
                       "platform/dos_files/line_survey.h", "platform/dos_files/file_copies.h",
                       "platform/dos_files/nameless_files.h"],
    # ktk's import and export beyond the formats.
    "ktk/import": ["ktk/text/", "ktk/database/", "ktk/formats/", "book_files/", "platform/codepage/cp852.h",
                   "platform/codepage/charset_stream.h"],
    "ktk/export": ["ktk/text/", "ktk/database/", "ktk/formats/", "ktk/sync_state/", "book_files/",
                   "platform/dos_files/dos_files.h", "platform/dos_files/file_copies.h",
                   "platform/dos_files/folder_entries.h", "platform/dos_files/output_files.h",
                   "platform/dos_files/file_batches.h", "platform/dos_files/temporary_copies.h"],
    # ktk merge beyond the command: records grouped and merged, shown side by side.
    "ktk/merge": ["ktk/text/", "ktk/database/", "ktk/formats/", "book_files/"],
    # ktk sync's run, linked into the sync helper alone: the only part of ktk
    # above the CardDAV client.
    "ktk/sync": ["ktk/text/", "ktk/database/", "ktk/formats/", "ktk/import/", "ktk/sync_state/", "ktk/carddav/",
                 "book_files/", "platform/dos_files/file_lock.h", "platform/codepage/charsets.h",
                 "platform/terminal_width/terminal_width.h"],
    # ktk's commands, each on the parts below it; sync's command on the run.
    "ktk/commands": ["ktk/text/", "ktk/database/", "ktk/formats/", "ktk/import/", "ktk/export/", "ktk/merge/",
                     "ktk/sync_state/", "book_files/", "platform/dos_files/dos_files.h",
                     "platform/dos_files/file_facts.h", "platform/dos_files/file_lock.h",
                     "platform/dos_files/temporary_copies.h", "platform/dos_files/folder_entries.h"],
    "ktk/commands/sync_command.cpp": ["ktk/sync/", "ktk/carddav/"],
    # sync --status, in the sync helper beside the command: the URLs it shows
    # without user information.
    "ktk/commands/sync_status.cpp": ["ktk/carddav/given_urls.h"],
    # A program's helpers, installed beside it.
    "platform/helper_programs": [],
    # ktk's main lets the ending signals remove its temporary copies first,
    # and hands sync to its helper.
    "ktk/commands/main.cpp": ["platform/terminal_guard/terminal_guard.h",
                     "platform/helper_programs/helper_programs.h"],
    # The logo's side.
    "platform/bgi": [],
    "platform/emulated_pc": [],
    "platform/logo_devices": ["platform/bgi/", "platform/terminal_guard/", "platform/quiet_stderr/"],
    "platform/logo_wiring": ["platform/bgi/", "platform/emulated_pc/", "platform/logo_devices/"],
    "logoshow": ["platform/bgi/bgi.h", "platform/emulated_pc/ports.h",
                 "platform/emulated_pc/bios_keyboard.h", "platform/emulated_pc/random_source.h"],
    "logoshow/main.cpp": ["platform/logo_wiring/logo_wiring.h"],
}

# System headers that only some units may include: the terminal library, SDL,
# Xlib (the logo's window on X11), and the calls of the operating system
# beyond standard C++.
SYSTEM = [
    (re.compile(r"^(n?curses|term|ncursesw/.*)\.h$"), {"platform/terminal"}),
    (re.compile(r"^SDL(2/.*)?\.h$|^SDL_"), {"platform/pc_sdl", "platform/logo_devices"}),
    (re.compile(r"^(X11|xcb)/"), {"platform/logo_devices"}),
    (re.compile(r"^curl/"), {"platform/http"}),
    (re.compile(r"^libxml/"), {"platform/xml"}),
    (re.compile(r"^(unistd|fcntl|poll|termios|dirent|signal|time|iconv|pthread|wchar)\.h$|^sys/"),
     {"platform/dos_files", "platform/terminal", "platform/codepage", "platform/pc_sdl",
      "platform/logo_devices", "platform/terminal_guard", "platform/terminal_width",
      "platform/quiet_stderr", "platform/helper_programs"}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = ("*.h", "*.cpp")


def unit_of(relative):
    parts = relative.parts
    if parts[0] in ("platform", "ktk") and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def allowed(entries, header):
    return any(header == entry or (entry.endswith("/") and header.startswith(entry)) for entry in entries)


def offending_includes(root):
    for unit in sorted(u for u in ALLOWED if not u.endswith(".cpp")):
        folder = root / unit
        if not folder.is_dir():
            continue
        for path in sorted(p for pattern in SOURCES for p in folder.rglob(pattern)):
            relative = path.relative_to(root)
            if unit_of(relative) != unit:
                continue
            entries = ALLOWED[unit] + ALLOWED.get(relative.as_posix(), [])
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, header = match.group(1) == '"', match.group(2)
                where = f"{relative}:{number}: {header}"
                if quoted:
                    if not header.startswith(("platform/", "book_files/", "addressbook/", "logoshow/", "ktk/")):
                        yield f"{where}: a project header is included by its path from the top"
                    elif not (header.startswith(unit + "/") or allowed(entries, header)):
                        yield f"{where}: {unit} may not include this"
                    continue
                for pattern, units in SYSTEM:
                    if pattern.search(header) and unit not in units:
                        yield f"{where}: only {', '.join(sorted(units))} may include this"


def unit_of_entry(entry):
    """The unit that an entry of the table names ("ktk/text/", "platform/http/urls.h")."""
    return unit_of(pathlib.PurePosixPath(entry + "x" if entry.endswith("/") else entry))


def circles(table):
    """The circles of the table: units that may include each other, in a
    loop, each as the list of units from the first back to it."""
    edges = {}
    for key, entries in table.items():
        unit = key if not key.endswith(".cpp") else unit_of(pathlib.PurePosixPath(key))
        edges.setdefault(unit, set()).update(u for u in map(unit_of_entry, entries) if u != unit)
    found, done = [], set()

    def visit(unit, path):
        if unit in path:
            found.append(path[path.index(unit):] + [unit])
            return
        if unit in done:
            return
        for other in sorted(edges.get(unit, ())):
            visit(other, path + [unit])
        done.add(unit)

    for unit in sorted(edges):
        visit(unit, [])
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parents[2])
    root = parser.parse_args().root
    missing = [u for u in ALLOWED if not u.endswith(".cpp") and not (root / u).is_dir()]
    if missing:
        print(f"no such folder: {', '.join(missing)}")
        return 1
    for circle in circles(ALLOWED):
        print(f"the table runs in a circle: {' -> '.join(circle)}")
    if circles(ALLOWED):
        return 1
    offences = list(offending_includes(root))
    for offence in offences:
        print(offence)
    if not offences:
        print(f"every include in {root} crosses an allowed seam")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
