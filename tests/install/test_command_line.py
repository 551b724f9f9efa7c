"""The command line of the address book and of the logo: --help and
--version answer on standard output and end with 0 before the terminal or
the window is touched (here there is neither: standard input and output are
pipes and there is no display); every other argument is ignored, so the
program fails just as it does without arguments.

    python3 test_command_line.py --version 1.0.0 --program kartoteka=PATH --program logoshow=PATH
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

OPTIONS = None
PROGRAMS = {}


def run(program, *arguments, stdout=subprocess.PIPE):
    """Exit code, standard output and standard error of one run in an empty
    folder, without a terminal and without a display."""
    folder = tempfile.mkdtemp(prefix="command-line-")
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TERM")}
    env["SDL_AUDIODRIVER"] = "dummy"
    try:
        result = subprocess.run([PROGRAMS[program], *arguments], cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                                timeout=30)
        return result.returncode, result.stdout, result.stderr
    finally:
        shutil.rmtree(folder, ignore_errors=True)


class Answers(unittest.TestCase):

    def test_version_and_help_on_standard_output(self):
        for program in PROGRAMS:
            for arguments in (["--version"], ["other", "--version"], ["--version", "--help"]):
                with self.subTest(program=program, arguments=arguments):
                    self.assertEqual(run(program, *arguments),
                                     (0, f"{program} {OPTIONS.version}\n".encode(), b""))
            for arguments in (["--help"], ["-x", "--help", "--version"]):
                with self.subTest(program=program, arguments=arguments):
                    code, out, err = run(program, *arguments)
                    self.assertEqual((code, err), (0, b""))
                    self.assertTrue(out.startswith(f"Usage: {program} [--help | --version]\n".encode()),
                                    out)
                    self.assertIn(f"man {program}".encode(), out)

    def test_an_answer_that_cannot_be_written_ends_with_1(self):
        for program in PROGRAMS:
            for option in ("--help", "--version"):
                with self.subTest(program=program, option=option), open("/dev/full", "wb") as full:
                    code, _, err = run(program, option, stdout=full)
                    self.assertEqual(code, 1)
                    self.assertEqual(err, f"{program}: cannot write to standard output\n".encode())


class IgnoredArguments(unittest.TestCase):

    def test_other_arguments_change_nothing(self):
        # Without a terminal the address book refuses to start, and without
        # a display and the driver the logo reports its BGI error.
        expected_failure = {
            "kartoteka": b"Cannot use the terminal: standard input and output must both be a terminal.\n",
            "logoshow": b"BGI Error: Graphics not initialized (use InitGraph)\n",
        }
        for program in PROGRAMS:
            without = run(program)
            self.assertEqual(without[0], 1, program)
            self.assertIn(expected_failure[program], without[1] + without[2])
            for arguments in (["-h"], ["-V"], ["--HELP"], ["--help=yes"], ["help"], ["/?"], [""]):
                with self.subTest(program=program, arguments=arguments):
                    self.assertEqual(run(program, *arguments), without)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--program", action="append", required=True, help="NAME=PATH")
    OPTIONS, rest = parser.parse_known_args()
    for entry in OPTIONS.program:
        name, path = entry.split("=", 1)
        PROGRAMS[name] = os.path.abspath(path)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
