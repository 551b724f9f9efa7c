#!/usr/bin/env python3
"""kill -9 at random moments while "konfig.dtb" is saved again and again
through the address book's own save (konfig_saver): after every kill the
file holds exactly one of the two complete three-line versions, and the
temporary files that killed saves leave behind do not disturb later saves.

    PYTHONPATH=tests/faults python3 test_kill_during_save.py --saver build-test/tests/faults/konfig_saver

KILL_TRIALS (default 1200) and KILL_SEED change the number of trials and
the seed of the random moments.
"""

import argparse
import os
import random
import select
import signal
import subprocess
import sys
import time
import unittest

from book_files import CONFIG_NAME, config_bytes, leftovers, make_folder, read_file, write_file

SAVER = None  # set from the command line
TRIALS = int(os.environ.get("KILL_TRIALS", "1200"))
SEED = int(os.environ.get("KILL_SEED", str(int(time.time()))))

# What konfig_saver writes, in turn, version 0 first.
VERSIONS = [
    config_bytes(["ADRESY.ktk", "C:\\KART", "17"]),
    config_bytes(["DLHE_MENO_DATABAZY_S_ARCHIVOM.ktk", "C:\\KART\\ARCHIV\\STARE\\ZAZNAMY", "-32768"]),
]
CALIBRATION_SAVES = 200
# Kills land anywhere in the first few saves after the loop has started.
SAVES_SPANNED = 4
START_TIMEOUT = 30


def saves_for(folder, count):
    """Runs `count` saves to the end; gives the microseconds they took."""
    result = subprocess.run([SAVER, folder, str(count)], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"{count} saves in {folder} failed with exit code {result.returncode}; "
                             f"its errors end: {result.stderr[-300:]!r}")
    return int(result.stdout)


def kill_while_saving(folder, delay):
    """Starts the endless saves, kills them `delay` seconds after the first
    save, and gives the exit status."""
    saver = subprocess.Popen([SAVER, folder], stdout=subprocess.PIPE)
    try:
        # The saver says "r" once it runs; it ending says nothing.
        ready, _, _ = select.select([saver.stdout], [], [], START_TIMEOUT)
        started = saver.stdout.read(1) if ready else b""
        if started != b"r":
            if saver.poll() is None:
                raise AssertionError(f"the saves did not start within {START_TIMEOUT} s")
            raise AssertionError(f"the saves did not start (exit code {saver.returncode})")
        time.sleep(delay)
        saver.send_signal(signal.SIGKILL)
        return saver.wait(timeout=10)
    finally:
        saver.stdout.close()
        if saver.poll() is None:
            saver.kill()
            saver.wait()


class KillDuringSaves(unittest.TestCase):

    def test_every_kill_leaves_one_whole_version(self):
        folder = make_folder(self)
        write_file(os.path.join(folder, CONFIG_NAME), VERSIONS[1])
        mean_save = saves_for(folder, CALIBRATION_SAVES) / CALIBRATION_SAVES / 1e6
        randomness = random.Random(SEED)
        found = [0, 0]
        for trial in range(TRIALS):
            delay = randomness.uniform(0, SAVES_SPANNED * mean_save)
            code = kill_while_saving(folder, delay)
            self.assertEqual(code, -signal.SIGKILL,
                             f"trial {trial} (seed {SEED}): a save failed before the kill")
            data = read_file(os.path.join(folder, CONFIG_NAME))
            self.assertIn(data, VERSIONS, f"trial {trial} (seed {SEED}) left {data!r}")
            found[VERSIONS.index(data)] += 1
        stale = leftovers(folder)
        print(f"{TRIALS} kills (seed {SEED}, one save {mean_save * 1e6:.0f} us): "
              f"version 0 left {found[0]} times, version 1 {found[1]} times, "
              f"{len(stale)} kills inside a save left a temporary file")
        # The kills must have hit both versions and the middle of saves.
        self.assertGreater(min(found), TRIALS // 20)
        self.assertGreater(len(stale), TRIALS // 50)
        self.assertTrue(all(name.startswith("." + CONFIG_NAME + ".") for name in stale), stale)

        # Later saves go on as before beside what the killed ones left.
        saves_for(folder, 3)
        self.assertEqual(read_file(os.path.join(folder, CONFIG_NAME)), VERSIONS[0])
        saves_for(folder, 2)
        self.assertEqual(read_file(os.path.join(folder, CONFIG_NAME)), VERSIONS[1])
        self.assertLessEqual(set(leftovers(folder)), set(stale), "a later save left a temporary file")


def main():
    global SAVER
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", required=True)
    arguments, rest = parser.parse_known_args()
    SAVER = os.path.abspath(arguments.saver)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
