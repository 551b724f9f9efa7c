#!/usr/bin/env python3
"""ktk import, repair, edit and delete on a database of 65,534 records, stopped
from outside:
kill -9 at random moments (also in a folder that takes no new file), and
Ctrl-C, SIGTERM and SIGHUP while the copy of the database is being written.
The database is always exactly the old bytes or the new ones, a backup is a
copy of the old bytes of its own, and the next run leaves no stray copy.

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
            if name.startswith("A.ktk.bak"):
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
                        process = self.start(command, old)
                        seen = False
                        while not seen and process.poll() is None:
                            seen = bool(self.copies())
                        if seen:
                            process.send_signal(number)
                        process.wait(timeout=60)
                        err = process.stderr.read()
                        process.stderr.close()
                        self.assertEqual(self.copies(), [], err)
                        self.assert_old_or_new(command, old, new)
                        if seen and process.returncode != 0:
                            self.assertEqual(process.returncode, -number, err)
                            stopped_while_copying = self.db.read_bytes() == old
                        if stopped_while_copying:
                            break
                    self.assertTrue(stopped_while_copying,
                                    "no %s of 20 was stopped while its copy was written" % command)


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
