#!/usr/bin/env python3
"""ktk import, repair, edit and delete on a database of 65,534 records, and
ktk export --to vdir replacing a folder of 2,000 cards, stopped from outside:
kill -9 at random moments (also in a folder that takes no new file), and
Ctrl-C, SIGTERM and SIGHUP while the copy of the database is being written.
The database is always exactly the old bytes or the new ones, a backup is a
copy of the old bytes of its own, each card is the old one or the new one,
and the next run leaves no stray copy.

Usage: test_ktk_kills.py --ktk PATH [--trials N] [--seed S] [unittest arguments]
(--trials: kill -9 trials for each command in a folder that takes new files;
a quarter of that in one that takes none.)
"""
import argparse
import os
import pathlib
import random
import signal
import subprocess
import sys
import time
import unittest

import test_ktk_program as base

TRIALS = 12
SEED = None
RECORDS = 65534
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# A stop that falls before the copy is written, or after the run ended,
# still counts: each trial waits at most this much longer than a whole run.
LATE_FACTOR = 1.3


def full_database(restart=None, count=RECORDS):
    """`count` records with separators in sequence, or starting again from 2 after record `restart`."""
    record = [b"MENO", b"PRIEZVISKO", b"ULICA 1", b"MESTO", b"SR", b"01001", b"", b"", b"", b"", b""]
    lines = [b"--1"]
    for number in range(2, count + 2):
        closing = number if restart is None or number <= restart + 1 else number - restart
        lines += record + [b"--%d" % ((closing + 32768) % 65536 - 32768)]
    return b"".join(line + b"\r\n" for line in lines)


def edited_database():
    """full_database() with the first record's first name changed, as ktk edit writes it."""
    return full_database().replace(b"MENO\r\n", b"EDITED\r\n", 1)


def default_signals():
    """In the child: the ending signals as they are by default, whatever the test runner set."""
    for number in ENDING_SIGNALS:
        signal.signal(number, signal.SIG_DFL)


def signal_once_copies_are_seen(test, start, copies, number):
    """Starts a run, sends it signal `number` as soon as it has temporary copies, and holds that none is
    left once it ended. Whether the signal stopped it (it may land after the run wrote them all or ended)
    and the run's standard error."""
    process = start()
    seen = False
    while not seen and process.poll() is None:
        seen = bool(copies())
    if seen:
        process.send_signal(number)
    process.wait(timeout=60)
    err = process.stderr.read()
    process.stderr.close()
    test.assertEqual(copies(), [], err)
    stopped = seen and process.returncode != 0
    if stopped:
        test.assertEqual(process.returncode, -number, err)
    return stopped, err


class Stopped(base.Folder):
    @classmethod
    def setUpClass(cls):
        sound = full_database()
        one = b"A\r\nB\r\n" + b"\r\n" * 9 + b"--0\r\n"  # record 65535 closes with separator 0
        # (command, arguments after the database, old bytes, new bytes, the run that follows)
        cls.commands = {
            "import": (["--from", "vcard"], sound, sound + one, ["--from", "vcard"]),
            "repair": ([], full_database(restart=30000), sound, []),
            "edit": (["1", "Meno=edited"], sound, edited_database(), []),
            "delete": (["1"], sound, full_database(count=RECORDS - 1), []),
            # Every record is the same person: merged into one.
            "merge": (["--apply"], sound, full_database(count=1), []),
        }

    def setUp(self):
        super().setUp()
        self.folder.chmod(0o755)
        self.db = self.folder / "db" / "A.ktk"
        self.db.parent.mkdir()
        self.one = self.file("one.vcf", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A B\r\nEND:VCARD\r\n")
        self.none = self.file("none.vcf", b"")

    def command_line(self, command, prefix=(), contacts=None):
        arguments, _, _, _ = self.commands[command]
        line = [*prefix, base.KTK, command, str(self.db), *arguments]
        return line + [str(contacts or self.one)] if command == "import" else line

    def copies(self):
        return sorted(name for name in os.listdir(self.db.parent) if name.endswith(".tmp"))

    def start(self, command, old, prefix=(), folder_mode=0o755):
        """Starts the command on the old bytes, alone in a folder of `folder_mode`."""
        self.db.parent.chmod(0o755)
        self.db.write_bytes(old)
        self.db.chmod(0o666)  # the file may be written by whoever runs ktk; its folder decides
        for name in os.listdir(self.db.parent):
            if name != "A.ktk":
                os.unlink(self.db.parent / name)
        self.db.parent.chmod(folder_mode)
        return subprocess.Popen(self.command_line(command, prefix), stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, preexec_fn=default_signals)

    def whole_run_seconds(self, command):
        _, old, new, _ = self.commands[command]
        start = time.monotonic()
        process = self.start(command, old)
        _, err = process.communicate(timeout=120)
        self.assertEqual(process.returncode, 0, err)
        self.assertEqual(self.db.read_bytes(), new)
        return time.monotonic() - start

    def assert_old_or_new(self, command, old, new):
        data = self.db.read_bytes()
        self.assertIn(data, (old, new), "the database is neither the old bytes nor the new ones")
        for name in os.listdir(self.db.parent):
            if name.startswith("A.ktk.bak") or name.startswith("A.ktk.~"):
                backup = self.db.parent / name
                self.assertEqual(backup.read_bytes(), old, name)
                self.assertNotEqual(backup.stat().st_ino, self.db.stat().st_ino, name)
        return "old" if data == old else "new"

    def assert_next_run_leaves_no_copy(self, command, prefix=(), refused=False):
        arguments = self.command_line(command, prefix, contacts=self.none)
        result = subprocess.run(arguments, capture_output=True, timeout=120)
        self.assertIn(result.returncode, (2,) if refused else (0, 1), result.stderr)
        self.assertEqual(self.copies(), [], result.stderr)

    def kill_trials(self, command, trials, rng, prefix=(), folder_mode=0o755):
        _, old, new, _ = self.commands[command]
        longest = self.whole_run_seconds(command) * LATE_FACTOR
        outcomes = {"old": 0, "new": 0, "strays": 0}
        try:
            for _ in range(trials):
                process = self.start(command, old, prefix, folder_mode)
                time.sleep(rng.uniform(0, longest))
                process.kill()
                process.wait(timeout=60)
                process.stderr.close()
                outcomes[self.assert_old_or_new(command, old, new)] += 1
                outcomes["strays"] += bool(self.copies())
                self.assert_next_run_leaves_no_copy(command, prefix, refused=folder_mode != 0o755 or bool(prefix))
        finally:
            self.db.parent.chmod(0o755)
        print("\n%s, %d kill -9 trials in a folder of mode %o%s: old bytes %d, new bytes %d, stray copies left "
              "by the kill %d, all removed by the next run" % (command, trials, folder_mode,
                                                               " as nobody" if prefix else "", outcomes["old"],
                                                               outcomes["new"], outcomes["strays"]),
              file=sys.stderr)
        return outcomes

    def test_kill_at_random_moments(self):
        rng = random.Random(SEED)
        for command in self.commands:
            with self.subTest(command):
                self.kill_trials(command, TRIALS, rng)

    def test_kill_in_a_folder_that_takes_no_new_file(self):
        rng = random.Random(SEED)
        cases = [((), 0o555)] + ([(AS_NOBODY, 0o755)] if os.getuid() == 0 else [])
        for command in self.commands:
            for prefix, mode in cases:
                with self.subTest(command, nobody=bool(prefix)):
                    outcomes = self.kill_trials(command, max(TRIALS // 4, 2), rng, prefix, mode)
                    self.assertEqual(outcomes["new"], 0)

    def test_ending_signals_remove_the_copy_being_written(self):
        for command in self.commands:
            _, old, new, _ = self.commands[command]
            for number in ENDING_SIGNALS:
                with self.subTest(command, signal=signal.Signals(number).name):
                    # The signal is sent once the copy is seen. It may still land after the copy
                    # has replaced the database, or after the run ended: such a run is started
                    # again until one is stopped while its copy is being written.
                    stopped_while_copying = False
                    for attempt in range(20):
                        stopped, _ = signal_once_copies_are_seen(self, lambda: self.start(command, old),
                                                                 self.copies, number)
                        self.assert_old_or_new(command, old, new)
                        if stopped and self.db.read_bytes() == old:
                            stopped_while_copying = True
                            break
                    self.assertTrue(stopped_while_copying,
                                    "no %s of 20 was stopped while its copy was written" % command)


class StoppedVdirExport(base.Folder):
    """ktk export --to vdir replacing every card of a folder (vCard 3.0 cards by 4.0 ones, under the same
    names), stopped from outside: each card is the old one or the new one, whole, and the next export
    removes every temporary file a kill -9 left."""

    CARDS = 2000

    def setUp(self):
        super().setUp()
        self.db = self.file("A.ktk", full_database(count=self.CARDS))
        self.book = self.folder / "book"
        self.old = self.export_into(self.folder / "old", "3.0")
        self.new = self.export_into(self.folder / "new", "4.0")
        self.assertEqual(sorted(self.old), sorted(self.new))
        self.assertEqual(len(self.new), self.CARDS)

    def export_into(self, book, version):
        """The cards of an export in `version` into `book`, by name."""
        result = subprocess.run([base.KTK, "export", str(self.db), "--to", "vdir", "-o", str(book),
                                 "--vcard-version", version], capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.cards(book)

    def cards(self, book):
        return {name: (book / name).read_bytes() for name in os.listdir(book) if name.endswith(".vcf")}

    def copies(self):
        return [name for name in os.listdir(self.book) if name.startswith(".") and name.endswith(".tmp")]

    def start(self):
        """The new export, started into a folder holding the old cards (and the record of whichever
        export ran last there, which no longer matches them)."""
        self.book.mkdir(exist_ok=True)
        for name, data in self.old.items():
            (self.book / name).write_bytes(data)
        return subprocess.Popen([base.KTK, "export", str(self.db), "--to", "vdir", "-o", str(self.book)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=default_signals)

    def assert_old_or_new(self):
        """Counts the cards that are new; each is the old one or the new one, whole."""
        cards = self.cards(self.book)
        self.assertEqual(sorted(cards), sorted(self.new))
        new = 0
        for name, data in cards.items():
            self.assertIn(data, (self.old[name], self.new[name]), name)
            new += data == self.new[name]
        return new

    def test_kill_at_random_moments(self):
        rng = random.Random(SEED)
        start = time.monotonic()
        process = self.start()
        self.assertEqual(process.wait(timeout=120), 0, process.stderr.read())
        process.stderr.close()
        longest = (time.monotonic() - start) * LATE_FACTOR
        outcomes = {"all old": 0, "some new": 0, "all new": 0, "strays": 0}
        for _ in range(TRIALS):
            process = self.start()
            time.sleep(rng.uniform(0, longest))
            process.kill()
            process.wait(timeout=60)
            process.stderr.close()
            new = self.assert_old_or_new()
            outcomes["all old" if new == 0 else "all new" if new == self.CARDS else "some new"] += 1
            outcomes["strays"] += bool(self.copies())
            result = subprocess.run([base.KTK, "export", str(self.db), "--to", "vdir", "-o", str(self.book)],
                                    capture_output=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(self.copies(), [], result.stderr)
            self.assertEqual(self.cards(self.book), self.new)
        print("\nvdir export of %d cards, %d kill -9 trials: %s; all removed by the next run"
              % (self.CARDS, TRIALS, ", ".join("%s %d" % item for item in outcomes.items())), file=sys.stderr)

    def test_ending_signals_remove_every_temporary_file(self):
        for number in ENDING_SIGNALS:
            with self.subTest(signal=signal.Signals(number).name):
                stopped_while_writing = False
                for attempt in range(20):
                    stopped, _ = signal_once_copies_are_seen(self, self.start, self.copies, number)
                    self.assert_old_or_new()
                    if stopped:
                        stopped_while_writing = True
                        break
                self.assertTrue(stopped_while_writing, "no export of 20 was stopped while it wrote")


def main():
    global TRIALS, SEED
    parser = argparse.ArgumentParser()
    parser.add_argument("--ktk", required=True)
    parser.add_argument("--trials", type=int, default=TRIALS)
    parser.add_argument("--seed", type=int, default=None)
    options, rest = parser.parse_known_args()
    base.KTK = os.path.abspath(options.ktk)
    TRIALS = options.trials
    SEED = options.seed if options.seed is not None else random.randrange(1 << 30)
    print("kill trials with --seed %d" % SEED, file=sys.stderr)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
