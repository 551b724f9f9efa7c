"""The address book's two files for fault tests: folders holding a book, and
checks that "konfig.dtb" is three whole lines and that a database is whole.

Python 3 standard library only.
"""

import os
import shutil
import tempfile

FIELD_COUNT = 11
CONFIG_NAME = "konfig.dtb"

# ---- Records ----------------------------------------------------------------

# Two persons as typed, 11 fields each.
NOVAK = ["Jan", "Novak", "Hlavna 5", "Nitra", "Slovensko", "94901",
         "037 111", "ucitel", "037 222", "700101/1234", "priatel"]
KRALOVA = ["Eva", "Kralova", "Dlha 7", "Trnava", "Slovensko", "91701",
           "033 333", "lekarka", "033 444", "755202/5678", ""]
HORVATH = ["Peter", "Horvath", "Kratka 1", "Zilina", "Slovensko", "01001",
           "041 555", "vodic", "041 666", "800303/9012", "sused"]


def stored(values):
    """The field lines a record's typed values become (a-z upper-cased)."""
    return [value.upper() for value in values]


def database_bytes(records):
    """A whole database holding the stored records, numbered from 1."""
    lines = ["--1"]
    for number, record in enumerate(records, start=2):
        assert len(record) == FIELD_COUNT
        lines += record + [f"--{number}"]
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def records_filling(size):
    """Stored records whose whole database is exactly `size` bytes, so that
    on a full file system not even the file's last block has room left."""
    records = []
    while len(database_bytes(records + [stored(HORVATH)])) + 300 <= size:
        records.append(stored(HORVATH if len(records) % 2 else NOVAK))
    shortfall = size - len(database_bytes(records + [stored(KRALOVA)]))
    assert 0 <= shortfall <= 255, shortfall
    records.append(stored(KRALOVA[:-1]) + ["P" * shortfall])
    assert len(database_bytes(records)) == size
    return records


def split_lines(data):
    """The CR LF lines of `data`; None when it does not end with CR LF or
    holds a CR or LF outside a CR LF pair."""
    if not data.endswith(b"\r\n"):
        return None
    lines = data[:-2].split(b"\r\n")
    if any(b"\r" in line or b"\n" in line for line in lines):
        return None
    return [line.decode("latin-1") for line in lines]


def database_records(data):
    """The stored records of a whole database file, or a text saying what
    keeps it from being whole."""
    lines = split_lines(data)
    if lines is None:
        return "not a sequence of CR LF lines"
    if (len(lines) - 1) % (FIELD_COUNT + 1) != 0 or lines[0] != "--1":
        return f"{len(lines)} lines do not make \"--1\" and whole records"
    records = []
    for start in range(1, len(lines), FIELD_COUNT + 1):
        separator = lines[start + FIELD_COUNT]
        if separator != f"--{len(records) + 2}":
            return f"line {start + FIELD_COUNT + 1} is {separator!r}, not --{len(records) + 2}"
        records.append(lines[start:start + FIELD_COUNT])
    return records


def config_lines(data):
    """The three lines of a whole "konfig.dtb", or None."""
    lines = split_lines(data)
    return lines if lines is not None and len(lines) == 3 else None


# ---- Folders ----------------------------------------------------------------


def make_folder(test, prefix="kartoteka-faults-"):
    """A fresh folder, removed again after the test."""
    folder = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(restore_and_remove, folder)
    return folder


def restore_and_remove(folder):
    # A test may have taken the write permission away from a file.
    for root, directories, files in os.walk(folder):
        for name in directories + files:
            path = os.path.join(root, name)
            if not os.path.islink(path):
                os.chmod(path, 0o755 if os.path.isdir(path) else 0o644)
    shutil.rmtree(folder, ignore_errors=True)


def write_file(path, data):
    with open(path, "wb") as file:
        file.write(data)


def read_file(path):
    with open(path, "rb") as file:
        return file.read()


def config_bytes(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def make_book(folder, records, name="ADRESY.ktk", counter=None):
    """A database of `records` (stored form) in `folder`, and a "konfig.dtb"
    there naming it with the folder's absolute path. Gives the config lines."""
    write_file(os.path.join(folder, name), database_bytes(records))
    lines = [name, folder, counter if counter is not None else str(len(records) + 1)]
    write_file(os.path.join(folder, CONFIG_NAME), config_bytes(lines))
    return lines


# ---- Checks -----------------------------------------------------------------


def assert_database(test, path, records):
    """The file at `path` is whole and holds exactly `records`."""
    test.assertTrue(os.path.isfile(path), f"{path} is missing")
    found = database_records(read_file(path))
    test.assertIsInstance(found, list, f"{path}: {found}")
    test.assertEqual(found, records, f"{path} holds other records")


def assert_config(test, path, *versions):
    """"konfig.dtb" at `path` is three whole lines, one of `versions`."""
    test.assertTrue(os.path.isfile(path), f"{path} is missing")
    data = read_file(path)
    lines = config_lines(data)
    test.assertIsNotNone(lines, f"{path} is not three whole lines: {data!r}")
    test.assertIn(lines, [list(v) for v in versions], f"{path} holds neither version")


def leftovers(folder):
    """Names in `folder` that the program's temporary files would have."""
    return sorted(name for name in os.listdir(folder) if name.endswith(".tmp"))
